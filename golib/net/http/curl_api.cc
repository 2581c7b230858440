#include "golib/net/http/curl_api.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace golib::http {

namespace {

error Unavailable(const std::string& why) {
  return errors::New("net/http: libcurl not available: " + why);
}

// Points *slot at the symbol name of handle; false when it is missing.
template <typename F> bool Bind(void* handle, const char* name, F*& slot) {
  void* sym = dlsym(handle, name);
  slot = reinterpret_cast<F*>(sym);
  return sym != nullptr;
}

} // namespace

// Opens soname and fills *api from it. The handle stays open for the process's lifetime.
error OpenCurl(const char* soname, CurlApi* api) {
  dlerror();
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Unavailable(why ? why : soname);
  }
  bool ok = Bind(handle, "curl_global_init", api->global_init) &&
            Bind(handle, "curl_easy_init", api->easy_init) &&
            Bind(handle, "curl_easy_setopt", api->easy_setopt) &&
            Bind(handle, "curl_easy_cleanup", api->easy_cleanup) &&
            Bind(handle, "curl_easy_strerror", api->easy_strerror) &&
            Bind(handle, "curl_multi_init", api->multi_init) &&
            Bind(handle, "curl_multi_add_handle", api->multi_add_handle) &&
            Bind(handle, "curl_multi_remove_handle", api->multi_remove_handle) &&
            Bind(handle, "curl_multi_perform", api->multi_perform) &&
            Bind(handle, "curl_multi_info_read", api->multi_info_read) &&
            Bind(handle, "curl_multi_poll", api->multi_poll) &&
            Bind(handle, "curl_multi_cleanup", api->multi_cleanup) &&
            Bind(handle, "curl_slist_append", api->slist_append) &&
            Bind(handle, "curl_slist_free_all", api->slist_free_all);
  if (!ok) {
    const char* why = dlerror();
    std::string text = why ? why : "a function is missing";
    dlclose(handle);
    return Unavailable(text);
  }
  if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    std::string text = api->easy_strerror(rc);
    dlclose(handle);
    return Unavailable(text);
  }
  return nullptr;
}

CurlLoad LoadCurl() {
  static std::once_flag once;
  static CurlApi api;
  static error err;
  std::call_once(once, [] { err = OpenCurl("libcurl.so.4", &api); });
  return {err ? nullptr : &api, err};
}

} // namespace golib::http
