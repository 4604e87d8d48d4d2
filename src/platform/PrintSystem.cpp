#include "platform/PrintSystem.h"

#include <cups/cups.h>

std::string PrintSystemRefusal() {
    const ipp_status_t status = cupsLastError();
    if (status < IPP_STATUS_REDIRECTION_OTHER_SITE)
        return "";
    const char* reason = cupsLastErrorString();
    return reason && *reason ? reason : ippErrorString(status);
}
