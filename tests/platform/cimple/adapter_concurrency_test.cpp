/*
 * Drives one provider through the CMPI adapter from eight threads at once. First the threads race
 * to create the method and instance interfaces on one shared state area, which must yield a single
 * loaded provider. Then each thread sends its own method calls and name enumerations through those
 * shared interfaces and checks that the answers are its own. Finally each interface handed out is
 * cleaned up, after which no provider object may be left. Atomic counters in the provider carry
 * the evidence.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Stub_Broker.h"
#include "Test_Classes.h"
#include "cimple/cimple.h"

using namespace cimple;

namespace {

// A provider that only echoes, safe to call from any number of threads.
struct Echo_Provider {
  typedef Test_Widget Class;
  // These are static because they count over all provider objects, and atomic because several
  // threads may reach them at once.
  static std::atomic<int> made;
  static std::atomic<int> loads;
  static std::atomic<int> destroyed;
  Echo_Provider() { ++made; }
  ~Echo_Provider() { ++destroyed; }
  int load() {
    ++loads;
    return 0;
  }
  int unload() { return 0; }
  int get_instance(const Class*, Class*&) { return GET_INSTANCE_UNSUPPORTED; }
  int enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler) {
    // The model is const and not the provider's to give away, so a copy of it goes to the handler.
    handler->handle(static_cast<Class*>(clone(model)));
    return 0;
  }
  int create_instance(Class*) { return CREATE_INSTANCE_UNSUPPORTED; }
  int delete_instance(const Class*) { return DELETE_INSTANCE_UNSUPPORTED; }
  int modify_instance(const Class*, const Class*) { return MODIFY_INSTANCE_UNSUPPORTED; }
};
std::atomic<int> Echo_Provider::made{0};
std::atomic<int> Echo_Provider::loads{0};
std::atomic<int> Echo_Provider::destroyed{0};

// Answers the method call itself and leaves every other operation to the stock instance provider
// template.
int echo_proc(const Registration* r, int op, void* a0, void* a1, void* a2, void* a3, void* a4,
              void* a5, void* a6, void* a7) {
  if (op == OPERATION_INVOKE_METHOD) {
    Test_Widget_Make_method* m = static_cast<Test_Widget_Make_method*>(static_cast<Instance*>(a2));
    if (!eqi(m->meta_class->name, "Make")) return -1;
    // The request's own context, not another thread's.
    Thread_Context* tc = Thread_Context::top();
    m->Echo.set(tc && tc->cmpi_context() ? m->Text.value : String("no context"));
    // Echo returns the text and the return value returns the count, so a caller can recognise both
    // as its own.
    m->return_value.set(m->Count.value);
    return 0;
  }
  return Instance_Provider_Proc_T<Echo_Provider>::proc(r, op, a0, a1, a2, a3, a4, a5, a6, a7);
}

Registration echo_registration("Test_Module", "Echo_Provider", echo_proc,
                               &Test_Widget::static_meta_class);

TEST(AdapterConcurrency, FactoriesRacingOnOneAreaMakeOneProvider) {
  stub::Broker broker;
  stub::Context* context = broker.new_context();
  alignas(16) static unsigned char area[ADAPTER_STATE_SIZE];
  // The area has to be all zero before the first factory call, and it is cleared before a thread
  // exists that could use it.
  std::memset(area, 0, sizeof area);
  const int n = 8;
  std::vector<void*> results(n, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of results, so no lock is needed.
    threads.emplace_back([&, i]() {
      cimple_cmpi_adapter('C', area, &echo_registration, broker.cmpi(), &context->head,
                          "Echo_Provider", i % 2 ? 'I' : 'M', &results[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Echo_Provider::made.load(), 1);
  EXPECT_EQ(Echo_Provider::loads.load(), 1);
  for (int i = 0; i < n; ++i) {
    ASSERT_NE(results[i], nullptr);
    // Even threads asked for the method interface and odd ones for the instance interface. All
    // requests of one kind must get the same pointer, so result 6 equals result 0 and result 7
    // equals result 1.
    EXPECT_EQ(results[i], results[i % 2]);
  }

  // Requests from many threads at once, each with its own context.
  CMPIMethodMI* mi = static_cast<CMPIMethodMI*>(results[0]);
  CMPIInstanceMI* imi = static_cast<CMPIInstanceMI*>(results[1]);
  std::atomic<int> wrong{0};
  threads.clear();
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i]() {
      stub::Context* ctx = broker.new_context();
      for (int k = 0; k < 50; ++k) {
        // The text is unique to thread and round, for example "t3-17", so an answer that belongs
        // to another request cannot pass.
        std::string text = "t" + std::to_string(i) + "-" + std::to_string(k);
        stub::Args* in = broker.new_args();
        stub::Args* out = broker.new_args();
        stub::Result* result = broker.new_result();
        in->args.push_back({"Text", broker.string_data(text.c_str())});
        in->args.push_back({"Count", stub::Broker::number_data(CMPI_uint32, k)});
        stub::Path* op = broker.new_path("root/test", "Test_Widget");
        CMPIStatus st = mi->ft->invokeMethod(mi, &ctx->head, &result->head, &op->head, "Make",
                                             &in->head, &out->head);
        // Failures are only counted here, and the total is checked once the threads have been
        // joined.
        if (st.rc != CMPI_RC_OK || out->args.size() != 1 ||
            stub::Broker::text_of(out->args[0].data) != text || result->data.size() != 1 ||
            result->data[0].value.uint32 != static_cast<uint32>(k))
          ++wrong;
        stub::Result* names = broker.new_result();
        st = imi->ft->enumerateInstanceNames(imi, &ctx->head, &names->head, &op->head);
        if (st.rc != CMPI_RC_OK || names->paths.size() != 1 || names->done != 1) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);

  // Every MI handed out is cleaned up once; the last one frees the provider.
  for (int i = 0; i < n / 2; ++i) {
    // Eight factory calls handed out four interfaces of each kind, so four rounds of two cleanups
    // balance them exactly.
    EXPECT_EQ(mi->ft->cleanup(mi, &context->head, true).rc, CMPI_RC_OK);
    EXPECT_EQ(imi->ft->cleanup(imi, &context->head, true).rc, CMPI_RC_OK);
  }
  EXPECT_EQ(Echo_Provider::made.load() - Echo_Provider::destroyed.load(), 0);
}

}  // namespace
