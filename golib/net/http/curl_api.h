// libcurl reached at run time: the library is opened on the first HTTP use, so a program
// that never fetches anything does not pay for mapping it and the libraries it pulls in.
// Types and constants still come from curl's own header.
#pragma once

#include "golib/errors/errors.h"

#include <curl/curl.h>

namespace golib::http {

// The curl functions the client calls, looked up once in "libcurl.so.4".
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
  void (*easy_cleanup)(CURL* easy);
  CURLcode (*easy_pause)(CURL* easy, int bitmask);
  const char* (*easy_strerror)(CURLcode code);
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* queued);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned n, int timeout_ms, int* ready);
  CURLMcode (*multi_cleanup)(CURLM* multi);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The table, after loading libcurl and running its global initialisation on the first call
// (once per process, safe from any thread). On failure the table is null and the error,
// the same on every call, names why: "net/http: libcurl not available: <reason>".
struct CurlLoad {
  const CurlApi* api;
  error err;
};
CurlLoad LoadCurl();

// Opens the library soname and fills *api, then runs curl's global initialisation: the
// work of LoadCurl's first call, without its caching.
error OpenCurl(const char* soname, CurlApi* api);

} // namespace golib::http
