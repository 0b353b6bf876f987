// libcups is loaded when a print queue is opened or the queues are listed,
// not when the library is: a program that prints over TCP, USB or a serial
// port never loads it (nor the thirty-odd libraries it needs), and a system
// without libcups runs every other export.  As the Windows transport loads
// the spooler (win/spooler.h).
//
// The CUPS functions that queue.cpp, listing.cpp and print_server.cpp call are defined here,
// under their own names and with the prototypes of <cups/cups.h> (the
// compiler holds each definition to its declaration), and each forwards to
// the function of libcups.so.2, opened on the first call.  Inside
// libvelmora.so these definitions are local (the version script exports
// only velmora.def's names), so they never stand in for a program's own
// libcups.  Without libcups every function answers as CUPS does when no
// server answers: httpConnect2 gives no connection, so an open fails with
// VELMORA_ERR_NOT_CONNECTED and the list has no queues; the others are
// never reached without a connection.
//
// A new CUPS call in the transport is one more line below; a missing line
// is a link error of libvelmora.so (it links with --no-undefined).
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <type_traits>

namespace {

constexpr char kLibrary[] = "libcups.so.2";

void *Library() {
    static void *const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return library;
}

template <typename Fn>
Fn Resolve(const char *name) {
    void *library = Library();
    return library != nullptr ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

// The loaded function, or where libcups is not there one that answers
// with its result type's zero (no connection, no answer, no attribute).
template <typename Result, typename... Parameters>
auto Forward(Result (*fn)(Parameters...)) {
    return [fn](Parameters... arguments) -> Result {
        if (fn != nullptr) return fn(arguments...);
        if constexpr (!std::is_void_v<Result>) return Result{};
    };
}

}  // namespace

// One definition per CUPS function: its result, name, parameters, and the
// arguments passed on.
#define VELMORA_CUPS_FORWARD(result, name, parameters, arguments) \
    extern "C" result name parameters {                           \
        static const auto fn = Resolve<decltype(&::name)>(#name); \
        return Forward(fn) arguments;                             \
    }

VELMORA_CUPS_FORWARD(http_t *, httpConnect2,
                     (const char *host, int port, http_addrlist_t *addrlist, int family, http_encryption_t encryption,
                      int blocking, int msec, int *cancel),
                     (host, port, addrlist, family, encryption, blocking, msec, cancel))
VELMORA_CUPS_FORWARD(void, httpClose, (http_t * http), (http))
VELMORA_CUPS_FORWARD(int, httpGetFd, (http_t * http), (http))
VELMORA_CUPS_FORWARD(void, httpSetTimeout, (http_t * http, double timeout, http_timeout_cb_t cb, void *user_data),
                     (http, timeout, cb, user_data))
VELMORA_CUPS_FORWARD(http_uri_status_t, httpAssembleURI,
                     (http_uri_coding_t encoding, char *uri, int urilen, const char *scheme, const char *username,
                      const char *host, int port, const char *resource),
                     (encoding, uri, urilen, scheme, username, host, port, resource))
VELMORA_CUPS_FORWARD(const char *, cupsServer, (), ())
VELMORA_CUPS_FORWARD(http_encryption_t, cupsEncryption, (), ())
VELMORA_CUPS_FORWARD(int, ippPort, (), ())
VELMORA_CUPS_FORWARD(ipp_t *, ippNewRequest, (ipp_op_t op), (op))
VELMORA_CUPS_FORWARD(ipp_attribute_t *, ippAddString,
                     (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, const char *language,
                      const char *value),
                     (ipp, group, value_tag, name, language, value))
VELMORA_CUPS_FORWARD(ipp_attribute_t *, ippAddStrings,
                     (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, int num_values,
                      const char *language, const char *const *values),
                     (ipp, group, value_tag, name, num_values, language, values))
VELMORA_CUPS_FORWARD(ipp_t *, cupsDoRequest, (http_t * http, ipp_t *request, const char *resource),
                     (http, request, resource))
VELMORA_CUPS_FORWARD(ipp_status_t, ippGetStatusCode, (ipp_t * ipp), (ipp))
VELMORA_CUPS_FORWARD(ipp_attribute_t *, ippFindAttribute, (ipp_t * ipp, const char *name, ipp_tag_t value_tag),
                     (ipp, name, value_tag))
VELMORA_CUPS_FORWARD(ipp_attribute_t *, ippFirstAttribute, (ipp_t * ipp), (ipp))
VELMORA_CUPS_FORWARD(ipp_attribute_t *, ippNextAttribute, (ipp_t * ipp), (ipp))
VELMORA_CUPS_FORWARD(const char *, ippGetName, (ipp_attribute_t * attr), (attr))
VELMORA_CUPS_FORWARD(ipp_tag_t, ippGetGroupTag, (ipp_attribute_t * attr), (attr))
VELMORA_CUPS_FORWARD(int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element))
VELMORA_CUPS_FORWARD(int, ippGetBoolean, (ipp_attribute_t * attr, int element), (attr, element))
VELMORA_CUPS_FORWARD(const char *, ippGetString, (ipp_attribute_t * attr, int element, const char **language),
                     (attr, element, language))
VELMORA_CUPS_FORWARD(void, ippDelete, (ipp_t * ipp), (ipp))
VELMORA_CUPS_FORWARD(int, cupsCreateJob,
                     (http_t * http, const char *name, const char *title, int num_options, cups_option_t *options),
                     (http, name, title, num_options, options))
VELMORA_CUPS_FORWARD(http_status_t, cupsStartDocument,
                     (http_t * http, const char *name, int job_id, const char *docname, const char *format,
                      int last_document),
                     (http, name, job_id, docname, format, last_document))
VELMORA_CUPS_FORWARD(http_status_t, cupsWriteRequestData, (http_t * http, const char *buffer, size_t length),
                     (http, buffer, length))
VELMORA_CUPS_FORWARD(ipp_status_t, cupsFinishDocument, (http_t * http, const char *name), (http, name))
VELMORA_CUPS_FORWARD(ipp_status_t, cupsCancelJob2, (http_t * http, const char *name, int job_id, int purge),
                     (http, name, job_id, purge))

// The one variadic function: the resource is formatted here and passed to
// httpAssembleURI, as libcups does itself.
extern "C" http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char *uri, int urilen, const char *scheme,
                                              const char *username, const char *host, int port, const char *resourcef,
                                              ...) {
    char resource[1024];
    va_list args;
    va_start(args, resourcef);
    const int length = std::vsnprintf(resource, sizeof resource, resourcef, args);
    va_end(args);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof resource) {
        if (uri != nullptr && urilen > 0) *uri = '\0';
        return HTTP_URI_STATUS_BAD_RESOURCE;
    }
    return httpAssembleURI(encoding, uri, urilen, scheme, username, host, port, resource);
}
