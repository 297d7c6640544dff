#include "SubscriptionFakes.h"

#include "HostRootLayout.h"
#include "support/TempDir.h"

namespace cimd_test {

using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimStatus;
using ZARN::Host::CimValue;

namespace {

const char kIndicationClasses[] = R"(
[Indication, Abstract]
class CIM_Indication
{
    string IndicationIdentifier;
    datetime IndicationTime;
};
[Indication, Abstract]
class CIM_InstIndication : CIM_Indication
{
    [EmbeddedObject] string SourceInstance;
    string SourceInstanceModelPath;
    string SourceInstanceHost;
};
[Indication]
class CIM_InstCreation : CIM_InstIndication
{
};
[Indication]
class CIM_InstModification : CIM_InstIndication
{
    [EmbeddedObject] string PreviousInstance;
};
[Indication]
class CIM_InstDeletion : CIM_InstIndication
{
};
)";

// A principal that is absent, null or not a string gives the empty text, so a recorded call with
// an empty user does not tell these cases apart.
std::string userOf(const ZARN::Host::CallContext& ctx) {
  const ZARN::Host::CallContext::Entry* e = ctx.find("CMPIPrincipal");
  return e && !e->nullChars && e->value.type() == CMPI_string ? e->value.asString() : std::string();
}

}  // namespace

// Loads the shipped files into a throwaway repository just to see whether CIM_InstModification is
// already defined; adding the extra file then would define the classes twice.
static std::vector<std::string> filesWithIndications(const std::string& scratch) {
  std::vector<std::string> files = shippedMofFiles();
  ZARN::CimXml::ClassRepository probe;
  std::string error;
  // If the shipped files fail to load, the list is returned unchanged and the error text is
  // dropped here; loadClassesWithIndications meets the failure again when it loads the same list
  // and reports it then.
  if (probe.addMofFiles(files, &error) && probe.find("CIM_InstModification") == nullptr) {
    const std::string extra = scratch + "/indications.mof";
    zarn_test::writeFile(extra, kIndicationClasses);
    // shippedMofFiles() puts the interop classes last, so inserting before the end places the
    // indication classes after the qualifiers they use and ahead of the interop classes.
    files.insert(files.end() - 1, extra);
  }
  return files;
}

bool loadClassesWithIndications(const std::string& scratch, ZARN::CimXml::ClassRepository* classes,
                                std::string* error) {
  return classes->addMofFiles(filesWithIndications(scratch), error);
}

std::string classFilesWithIndications(const std::string& scratch) {
  std::string out;
  // Paths are joined with single spaces, so the scratch path should contain none.
  for (const std::string& f : filesWithIndications(scratch)) out += (out.empty() ? "" : " ") + f;
  return out;
}


CimStatus RecordingActivation::activate(const ZARN::Host::CallContext& subscriber, const std::string& nameSpace,
                                        const std::string& indicationClass, const std::string& query,
                                        const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The refusal comes before the recording: a refused activation leaves no entry in calls().
  for (const std::string& ns : m_refused) {
    if (ns == nameSpace) return CimStatus(CMPI_RC_ERR_NOT_SUPPORTED, "no indication provider here");
  }
  m_calls.push_back(Call{true, userOf(subscriber), nameSpace, indicationClass, query});
  return CimStatus();
}

CimStatus RecordingActivation::deactivate(const ZARN::Host::CallContext& subscriber, const std::string& nameSpace,
                                          const std::string& indicationClass, const std::string& query,
                                          const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Deactivations are not checked against the refused namespaces; each one is recorded and
  // succeeds.
  m_calls.push_back(Call{false, userOf(subscriber), nameSpace, indicationClass, query});
  return CimStatus();
}

std::vector<RecordingActivation::Call> RecordingActivation::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The copy is made while the lock is still held, so later calls do not change what the test
  // received.
  return m_calls;
}

void RecordingActivation::refuseIn(const std::string& nameSpace) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_refused.push_back(nameSpace);
}

void RecordingDelivery::deliver(const ZARN::CimXml::ListenerDestination& destination,
                                const ZARN::CimXml::DeliveryRetry& retry, const CimInstance& indication) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_delivered.push_back(Delivered{destination, retry, indication});
}

void RecordingDelivery::forget(const std::string& destinationKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_forgotten.push_back(destinationKey);
}

std::vector<RecordingDelivery::Delivered> RecordingDelivery::delivered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_delivered;
}

std::vector<std::string> RecordingDelivery::forgotten() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_forgotten;
}

// The one id serves twice: "7" gives the job the InstanceID "ZARN:7" and the indication the
// IndicationIdentifier "7", by which a test can recognise it on arrival. The job travels embedded
// as SourceInstance.
CimInstance jobIndication(const std::string& cls, const std::string& owner, const std::string& id,
                          const std::string& jobState) {
  CimInstance job(CimObjectPath("root/cimv2", "ZARN_ScheduledJob"));
  job.set("InstanceID", CimValue::string("ZARN:" + id));
  job.set("Owner", CimValue::string(owner));
  job.set("JobStatus", CimValue::string(jobState));
  CimInstance indication(CimObjectPath("root/cimv2", cls));
  indication.set("IndicationIdentifier", CimValue::string(id));
  indication.set("SourceInstance", CimValue::instance(job));
  return indication;
}

}  // namespace cimd_test
