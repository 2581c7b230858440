#include "golib/net/http/curl_api.h"

#include "golib/internal/dynlib/dynlib.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace golib::http {

namespace {
constexpr const char* kWhat = "net/http: libcurl";
} // namespace

// Opens soname and fills *api from it. The handle stays open for the process's lifetime.
error OpenCurl(const char* soname, CurlApi* api) {
  void* handle;
  if (error err = dynlib::Open(soname, kWhat, &handle))
    return err;
  auto slot = [](const char* name, auto*& field) {
    return dynlib::Slot{name, reinterpret_cast<void**>(&field)};
  };
  if (error err = dynlib::Bind(
          handle, kWhat,
          {slot("curl_global_init", api->global_init), slot("curl_easy_init", api->easy_init),
           slot("curl_easy_setopt", api->easy_setopt), slot("curl_easy_cleanup", api->easy_cleanup),
           slot("curl_easy_pause", api->easy_pause), slot("curl_easy_strerror", api->easy_strerror),
           slot("curl_multi_init", api->multi_init),
           slot("curl_multi_add_handle", api->multi_add_handle),
           slot("curl_multi_remove_handle", api->multi_remove_handle),
           slot("curl_multi_perform", api->multi_perform),
           slot("curl_multi_info_read", api->multi_info_read),
           slot("curl_multi_poll", api->multi_poll), slot("curl_multi_cleanup", api->multi_cleanup),
           slot("curl_slist_append", api->slist_append),
           slot("curl_slist_free_all", api->slist_free_all)}))
    return err;
  if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    std::string text = std::string(kWhat) + " not available: " + api->easy_strerror(rc);
    dlclose(handle);
    return errors::New(text);
  }
  return nullptr;
}

CurlLoad LoadCurl() {
  static std::once_flag once;
  static CurlApi api;
  static error err;
  std::call_once(once, [] { err = OpenCurl(GOLIB_LIBCURL_SONAME, &api); });
  return {err ? nullptr : &api, err};
}

} // namespace golib::http
