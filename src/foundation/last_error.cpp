/*
 * Holds the calling thread's last failure and turns system error numbers into text. Work in
 * several parts gathers its failures with CollectError and ends with ReportErrors, which puts the
 * whole list back into LastError.
 */
#include "foundation/last_error.h"

#include <cerrno>
#include <string>

// A failure on a helper thread is not seen by other threads; its text has to be handed over.
thread_local std::u16string LastError;
thread_local int32_t LastErrorCode = ecNone;

void ClearError() {
    LastErrorCode = ecNone;
    LastError.clear();
}

void SetError(int32_t Code, std::u16string_view Text) {
    LastErrorCode = Code;
    LastError.assign(Text);
}

// Call it only after a failure that set a text: an empty one can leave Errors empty, which
// ReportErrors takes for success.
void CollectError(std::u16string &Errors) {
    if (!Errors.empty()) Errors.push_back(u'\n');
    Errors += LastError;
}

// LastErrorCode stays as the last failure left it.
bool ReportErrors(const std::u16string &Errors) {
    if (Errors.empty()) return true;
    LastError = Errors;
    return false;
}

std::u16string SystemErrorText(int Errno) {
    switch (Errno) {
    case ENOENT:
        return u"bestand of map bestaat niet";
    case EACCES:
    case EPERM:
        return u"geen toegang";
    case ENOSPC:
        return u"de schijf is vol";
    case EFBIG:
        return u"bestand te groot (of de schijf vol)";
    case EDQUOT:
        return u"de schijfruimte van deze gebruiker is op";
    case EROFS:
        return u"alleen te lezen (schrijfbeveiligd)";
    case EEXIST:
        return u"bestaat al";
    case EISDIR:
        return u"is een map";
    case ENOTDIR:
        return u"een deel van het pad is geen map";
    case ENAMETOOLONG:
        return u"naam te lang";
    case EIO:
        return u"lees- of schrijffout van het apparaat";
    case EMFILE:
    case ENFILE:
        return u"te veel open bestanden";
    case ENOMEM:
        return u"onvoldoende geheugen";
    case EBUSY:
    case ETXTBSY:
        return u"in gebruik";
    case EXDEV:
        return u"op een ander station";
    case ELOOP:
        return u"te veel symbolische koppelingen";
    case ENOTEMPTY:
        return u"map is niet leeg";
    case EINVAL:
        return u"ongeldige waarde";
    default: {
        // Digits and a minus sign are ASCII, so each char widens to UTF-16 unchanged.
        const std::string N = std::to_string(Errno);
        return u"systeemfout " + std::u16string(N.begin(), N.end());
    }
    }
}
