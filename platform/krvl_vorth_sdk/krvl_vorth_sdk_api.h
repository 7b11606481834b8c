#pragma once
// The engine-management library's interface: fifteen entry points, each answering a status (0 success,
// anything else an error code). Objects are 64-bit handles (0: none); texts are NUL-terminated UTF-8;
// buffer sizes are in bytes.

#include <cstdint>

extern "C" {

using KrvlVorthHandle = std::uint64_t;

using krvlvorthsdk_engineinformation_querytype_t = std::int32_t (*)(KrvlVorthHandle info, std::int32_t* type);
using krvlvorthsdk_engineinformation_queryversion_t = std::int32_t (*)(KrvlVorthHandle info,
                                                                       std::int32_t* version);
using krvlvorthsdk_engineinformation_querystatus_t = std::int32_t (*)(KrvlVorthHandle info,
                                                                      std::int32_t* status);
using krvlvorthsdk_engineinformation_querylocation_t = std::int32_t (*)(KrvlVorthHandle info,
                                                                        std::uint32_t size,
                                                                        std::uint32_t* needed, char* buffer);
using krvlvorthsdk_engineinformationcollection_count_t = std::int32_t (*)(KrvlVorthHandle collection,
                                                                          std::uint32_t* count);
using krvlvorthsdk_engineinformationcollection_at_t = std::int32_t (*)(KrvlVorthHandle collection,
                                                                       std::uint32_t index,
                                                                       KrvlVorthHandle* info);
using krvlvorthsdk_enginemanager_queryrequiredengine_t = std::int32_t (*)(KrvlVorthHandle manager,
                                                                          const char* engine,
                                                                          KrvlVorthHandle* info);
using krvlvorthsdk_enginemanager_constructrequiredengine_t = std::int32_t (*)(KrvlVorthHandle manager,
                                                                              std::int32_t type,
                                                                              std::int32_t version,
                                                                              KrvlVorthHandle* info);
using krvlvorthsdk_enginemanager_installengine_t = std::int32_t (*)(KrvlVorthHandle manager,
                                                                    KrvlVorthHandle info,
                                                                    const char* displayName);
using krvlvorthsdk_enginemanager_queryengines_t = std::int32_t (*)(KrvlVorthHandle manager,
                                                                   KrvlVorthHandle* collection);
using krvlvorthsdk_getversion_t = std::int32_t (*)(std::uint32_t* major, std::uint32_t* minor,
                                                   std::uint32_t* micro);
using krvlvorthsdk_getlasterror_t = std::int32_t (*)(KrvlVorthHandle object, std::uint32_t size,
                                                     std::uint32_t* needed, char* buffer,
                                                     std::uint8_t* truncated);
using krvlvorthsdk_acquireinstance_t = std::int32_t (*)(KrvlVorthHandle object);
using krvlvorthsdk_releaseinstance_t = std::int32_t (*)(KrvlVorthHandle object);
using krvlvorthsdk_getenginemanager_t = std::int32_t (*)(const char* hostText, const char* hostDetail,
                                                         const char* language, KrvlVorthHandle* manager);

} // extern "C"
