#include "zarnctl/HostCalls.h"

#include "cimclient/CimStatus.h"
#include "cimclient/EnumerateInstancesRequest.h"
#include "cimclient/EnumerateInstancesResponse.h"
#include "cimclient/FailureLine.h"

namespace ZARN {
namespace Ctl {

using CimClient::formatFailure;

namespace {

const char kMessageId[] = "1001";

std::string cimFailure(long code, const std::string& description) {
  std::string said = description.empty() ? CimClient::cimStatusDescription(code) : description;
  return formatFailure(CimClient::cimStatusName(code), said);
}

InstancesReply readInstances(const Reply& reply, bool get) {
  InstancesReply result;
  if (reply.code != kDone) {
    result.code = reply.code;
    result.failure = reply.failure;
    return result;
  }
  CimClient::InstancesResponse response;
  std::string error;
  const bool read = get ? CimClient::parseGetInstanceResponse(reply.body, response, error)
                        : CimClient::parseEnumerateInstancesResponse(reply.body, response, error);
  if (!read) {
    result.code = kRefused;
    result.failure = formatFailure("INVALID_RESPONSE", error);
  } else if (response.refused) {
    result.code = kRefused;
    result.failure = cimFailure(response.errorCode, response.errorDescription);
  } else {
    result.instances = std::move(response.instances);
  }
  return result;
}

}  // namespace

InstancesReply enumerateInstances(const Connection& connection, const std::string& className,
                                  const std::vector<std::string>& properties) {
  const Reply reply = connection.post(
      CimClient::intrinsicHeaders("EnumerateInstances", connection.nameSpace()),
      CimClient::buildEnumerateInstancesRequest(connection.nameSpace(), className, properties, kMessageId));
  return readInstances(reply, false);
}

InstancesReply getInstance(const Connection& connection, const std::string& className,
                           const std::vector<CimClient::CimKey>& keys) {
  const Reply reply =
      connection.post(CimClient::intrinsicHeaders("GetInstance", connection.nameSpace()),
                      CimClient::buildGetInstanceRequest(connection.nameSpace(), className, keys, kMessageId));
  return readInstances(reply, true);
}

MethodReply invokeMethod(const Connection& connection, const std::string& className,
                         const std::vector<CimClient::CimKey>& keys, const std::string& method,
                         const std::vector<CimClient::ParamValue>& params) {
  MethodReply result;
  const Reply reply = connection.post(
      CimClient::methodCallHeaders(connection.nameSpace(), className, keys, method),
      CimClient::buildMethodCallRequest(connection.nameSpace(), className, keys, method, params, kMessageId));
  if (reply.code != kDone) {
    result.code = reply.code;
    result.failure = reply.failure;
    return result;
  }
  std::string error;
  if (!Invoke::parseInvokeMethodResponse(reply.body, method, result.response, error)) {
    result.code = kRefused;
    result.failure = formatFailure("INVALID_RESPONSE", error);
  } else if (result.response.refused) {
    result.code = kRefused;
    result.failure = cimFailure(result.response.errorCode, result.response.errorDescription);
  }
  return result;
}

}  // namespace Ctl
}  // namespace ZARN
