// The engine's password handler while a HotSync opens its databases: it tries the password
// cached by an earlier HotSync of this process, else asks for one with a prompt that closes
// itself after 10 untouched seconds. A password the engine accepted from the prompt is cached,
// sealed with a key that exists only in this process's memory. Every buffer that held a
// password is wiped after use.
#include "password.h"

#include "maskededit.h"
#include "samedevice.h"
#include "sync/conduit.h"
#include "sync/resources.h"
#include "sync/syncint.h"

#include "npendrel_sec.h"
#include "npendrel_text.h"
#include "win32module.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>

namespace {

typedef std::int32_t (*GetPasswordCacheProc)(char*);
typedef void (*SetPasswordCacheProc)(const char*);
typedef STATUS (*SetPasswordProc)(void*, const char*, WORD);

constexpr std::size_t kBufferSize = 1024;
static_assert(kBufferSize - 1 == SEC_MAX_PASSWORD, "the prompt gives every password the engine lets be made");
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr STATUS kNoSetPasswordFunction = 0xFFFF;
constexpr STATUS kRuntimeNotLoaded = 0xFFFE;

void* PasswordContext = nullptr;
std::int32_t PromptCountdown = kPasswordCountdownSeconds;
// Whether the engine accepted the password typed into the prompt now shown.
bool PromptAccepted = false;

// A password-sized buffer that is wiped when it goes.
struct SecretBuffer {
    char bytes[kBufferSize] = {};
    ~SecretBuffer() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The process's sealing key, made at random on first use.
const unsigned char* SealingKey()
{
    static unsigned char key[32];
    static const bool made = RAND_bytes(key, sizeof key) == 1;
    return made ? key : nullptr;
}

bool Seal(const unsigned char* nonce, const char* plain, std::size_t length, unsigned char* out, unsigned char* tag)
{
    const unsigned char* key = SealingKey();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int final = 0;
    const bool ok = key && context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_EncryptUpdate(context, out, &written, reinterpret_cast<const unsigned char*>(plain),
                                      static_cast<int>(length)) == 1 &&
                    EVP_EncryptFinal_ex(context, out + written, &final) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

bool Open(const unsigned char* nonce, const unsigned char* sealed, std::size_t length, unsigned char* tag, char* out)
{
    const unsigned char* key = SealingKey();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int final = 0;
    const bool ok = key && context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out), &written, sealed,
                                      static_cast<int>(length)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
                    EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(out) + written, &final) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

// Gives the engine the password through the runtime loaded by name; the status it answers,
// kRuntimeNotLoaded or kNoSetPasswordFunction.
STATUS GivePasswordToEngine(const char* password, std::size_t length)
{
    SecretBuffer translated;
    const WORD size = EngIntlTranslate(INTL_PLATFORM_TO_ENGINE, password, static_cast<WORD>(length),
                                       translated.bytes, kBufferSize - 1);
    HMODULE runtime = LoadLibrary("NPENDREL.DLL");
    if (!runtime)
        return kRuntimeNotLoaded;
    auto set = reinterpret_cast<SetPasswordProc>(GetProcAddress(runtime, "KFMSetPasswordFromPrompt"));
    if (!set)
        set = reinterpret_cast<SetPasswordProc>(GetProcAddress(runtime, "SECKFMSetPasswordFromPrompt"));
    const STATUS status = set ? set(PasswordContext, translated.bytes, size) : kNoSetPasswordFunction;
    FreeLibrary(runtime);
    return status;
}

void StoreInCache(const char* password, std::size_t length)
{
    SecretBuffer text;
    if (!EncodeCachedPassword(password, length, text.bytes, sizeof text.bytes) || !LoadNotificationLibrary())
        return;
    auto set = reinterpret_cast<SetPasswordCacheProc>(GetProcAddress(g_NotificationLibrary, "SetPasswordCache"));
    if (set)
        set(text.bytes);
    FreeLibrary(g_NotificationLibrary);
}

void ShowCountdown(HWND dialog)
{
    SetWindowText(dialog, CountdownTitle(ResourceText(kPasswordTitleText), PromptCountdown).c_str());
}

STATUS HandlePasswordRequest()
{
    if (!LoadNotificationLibrary())
        return kNoPasswordGiven;
    SecretBuffer cache;
    auto get = reinterpret_cast<GetPasswordCacheProc>(GetProcAddress(g_NotificationLibrary, "GetPasswordCache"));
    // Without the function there is no cache, and the prompt may be shown.
    bool promptAllowed = true;
    if (get)
        promptAllowed = get(cache.bytes) != 0;
    FreeLibrary(g_NotificationLibrary);

    SecretBuffer password;
    std::size_t length = 0;
    const bool cached = DecodeCachedPassword(cache.bytes, sizeof cache.bytes, password.bytes, sizeof password.bytes,
                                             &length);
    if (cached) {
        const STATUS status = GivePasswordToEngine(password.bytes, length);
        if (status == kPasswordAccepted)
            return kPasswordAccepted;
        if (status == kNoSetPasswordFunction)
            promptAllowed = false;
    }
    if (promptAllowed)
        return ShowPasswordDialog(nullptr) == 1 && PromptAccepted ? kPasswordAccepted : kNoPasswordGiven;
    if (cached)
        LogLine(ResourceText(kNoPasswordGivenText), 21);
    return kNoPasswordGiven;
}

} // namespace

bool EncodeCachedPassword(const char* password, std::size_t length, char* text, std::size_t textSize)
{
    const std::size_t sealedSize = kNonceSize + length + kTagSize;
    if (!password || length > kMaxCachedPassword || textSize < sealedSize * 2 + 1)
        return false;
    unsigned char sealed[kNonceSize + kMaxCachedPassword + kTagSize];
    bool ok = RAND_bytes(sealed, kNonceSize) == 1 &&
              Seal(sealed, password, length, sealed + kNonceSize, sealed + kNonceSize + length);
    if (ok) {
        static const char digits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < sealedSize; ++i) {
            text[2 * i] = digits[sealed[i] >> 4];
            text[2 * i + 1] = digits[sealed[i] & 0xF];
        }
        text[sealedSize * 2] = '\0';
    }
    OPENSSL_cleanse(sealed, sizeof sealed);
    return ok;
}

bool DecodeCachedPassword(const char* text, std::size_t textSize, char* password, std::size_t size,
                          std::size_t* length)
{
    *length = 0;
    if (!text || !password || size == 0)
        return false;
    password[0] = '\0';
    const std::size_t digits = strnlen(text, textSize);
    if (digits % 2 != 0 || digits < 2 * (kNonceSize + kTagSize) || digits > 2 * (kNonceSize + kMaxCachedPassword + kTagSize))
        return false;
    const std::size_t sealedSize = digits / 2;
    const std::size_t plainSize = sealedSize - kNonceSize - kTagSize;
    if (plainSize + 1 > size)
        return false;
    unsigned char sealed[kNonceSize + kMaxCachedPassword + kTagSize];
    for (std::size_t i = 0; i < sealedSize; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        sealed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    const bool ok = Open(sealed, sealed + kNonceSize, plainSize, sealed + kNonceSize + plainSize, password);
    OPENSSL_cleanse(sealed, sizeof sealed);
    if (!ok) {
        OPENSSL_cleanse(password, size);
        return false;
    }
    password[plainSize] = '\0';
    *length = plainSize;
    return true;
}

int ShowPasswordDialog(HWND)
{
    PromptCountdown = kPasswordCountdownSeconds;
    PromptAccepted = false;
    RegisterMaskedEditClass();
    const INT_PTR answer = DialogBoxParam(g_ResourceModule, kPasswordTemplate, nullptr, &PasswordDialogProc, 0);
    UnregisterMaskedEditClass();
    return answer == IDOK ? 1 : 0;
}

INT_PTR PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemText(dialog, kPasswordUserControl, AbbreviatedUserName);
        if (SetTimer(dialog, kPasswordTimer, 1000, nullptr) == 0)
            EndDialog(dialog, IDCANCEL);
        return 1;
    case WM_COMMAND:
        // Notifications of the entry field (its text changing) are not commands.
        if ((wParam >> 16) != 0)
            return 0;
        ApplyEnteredPassword(dialog, wParam & 0xFFFF);
        return 1;
    case WM_TIMER: {
        // Once something is typed the prompt waits without limit. One character is enough to
        // know, so no more of the password is copied out.
        char first[2] = {};
        const bool typed = GetDlgItemText(dialog, kPasswordEntryControl, first, sizeof first) > 0;
        OPENSSL_cleanse(first, sizeof first);
        if (typed) {
            SetWindowText(dialog, ResourceText(kPasswordTitleText).c_str());
            KillTimer(dialog, kPasswordTimer);
            return 1;
        }
        PromptCountdown -= 1;
        if (PromptCountdown <= 0) {
            KillTimer(dialog, kPasswordTimer);
            EndDialog(dialog, IDCANCEL);
        } else {
            ShowCountdown(dialog);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void ApplyEnteredPassword(HWND dialog, WPARAM command)
{
    if (command != IDOK) {
        SendDlgItemMessage(dialog, kPasswordEntryControl, WM_CLEAR, 0, 0);
        EndDialog(dialog, static_cast<INT_PTR>(command));
        return;
    }
    SecretBuffer typed;
    GetDlgItemText(dialog, kPasswordEntryControl, typed.bytes, kBufferSize);
    // The typed text leaves the control at once: nothing keeps it after the prompt.
    SendDlgItemMessage(dialog, kPasswordEntryControl, WM_CLEAR, 0, 0);
    std::size_t length = std::strlen(typed.bytes);
    if (length > 0 && typed.bytes[length - 1] == '\r')
        typed.bytes[--length] = '\0';
    // The wait cursor while the engine checks the password; the previous one comes back
    // whatever the answer (also when the engine cannot be reached).
    HCURSOR previous = SetCursor(LoadCursor(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    const STATUS status = GivePasswordToEngine(typed.bytes, length);
    SetCursor(previous);
    if (status == kRuntimeNotLoaded)
        return;
    if ((status & 0x3FFF) == kWrongPassword) {
        SetWindowText(dialog, ResourceText(kWrongPasswordText).c_str());
        return;
    }
    EndDialog(dialog, IDOK);
    if (status == kPasswordAccepted) {
        PromptAccepted = true;
        StoreInCache(typed.bytes, length);
    }
}

STATUS PasswordSignalHandler(void* context)
{
    PasswordContext = context;
    STATUS result = kNoPasswordGiven;
    try {
        result = HandlePasswordRequest();
    } catch (...) {
        // The engine called us: nothing may travel back through it.
        result = kNoPasswordGiven;
    }
    PasswordContext = nullptr;
    return result;
}
