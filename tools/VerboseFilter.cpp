#include "VerboseFilter.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

#include "Session.h"

namespace rktool {
namespace {

constexpr const char* kMask = "***";

// Whether text at pos begins with word, ignoring ASCII case.
bool StartsWithNoCase(const std::string& text, std::size_t pos, const std::string& word) {
    if (text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[pos + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != word[i]) return false;
    }
    return true;
}

// The login lines: "PASS secret", "Authorization: Basic secret" (also without "> ").
void MaskLoginLine(std::string& line) {
    std::size_t pos = line.compare(0, 2, "> ") == 0 ? 2 : 0;
    if (line.compare(pos, 5, "PASS ") == 0) {
        line.replace(pos + 5, std::string::npos, kMask);
        return;
    }
    for (const char* header : {"authorization:", "proxy-authorization:"}) {
        const std::string name(header);
        if (!StartsWithNoCase(line, pos, name)) continue;
        pos = line.find_first_not_of(' ', pos + name.size());
        if (pos == std::string::npos) return;
        // The scheme stays readable ("Basic", "Digest"); what follows it is the secret.
        const std::size_t space = line.find(' ', pos);
        const std::size_t secret = space == std::string::npos ? pos : space + 1;
        line.replace(secret, std::string::npos, kMask);
        return;
    }
}

// "scheme://user:password@host" anywhere in the line: the password.
void MaskUrlPasswords(std::string& line) {
    for (std::size_t at = line.find("://"); at != std::string::npos;
         at = line.find("://", at + 3)) {
        const std::size_t start = at + 3;
        const std::size_t end = std::min(line.find_first_of("/?# \t\"'<>", start), line.size());
        const std::size_t sign = line.rfind('@', end == 0 ? 0 : end - 1);
        if (sign == std::string::npos || sign < start) continue;
        const std::size_t colon = line.find(':', start);
        if (colon == std::string::npos || colon >= sign) continue;
        line.replace(colon + 1, sign - colon - 1, kMask);
    }
}

#if defined(_WIN32)
int MakePipe(int fds[2]) {
    return _pipe(fds, 65536, _O_BINARY | _O_NOINHERIT);
}
int DuplicateStderr() {
    return _dup(2);
}
#else
int MakePipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC);
}
int DuplicateStderr() {
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
}
#endif

}  // namespace

std::string MaskSecrets(const std::string& text) {
    std::string masked;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        MaskLoginLine(line);
        MaskUrlPasswords(line);
        masked += line;
        const std::size_t next = text.find_first_not_of("\r\n", end);
        masked.append(text, end, (next == std::string::npos ? text.size() : next) - end);
        start = next == std::string::npos ? text.size() : next;
    }
    return masked;
}

VerboseFilter::VerboseFilter() {
    int fds[2];
    if (MakePipe(fds) != 0) return;
    std::fflush(stderr);
    m_savedStderr = DuplicateStderr();
    if (m_savedStderr < 0 || dup2(fds[1], STDERR_FILENO) < 0) {
        close(fds[0]);
        close(fds[1]);
        if (m_savedStderr >= 0) close(m_savedStderr);
        m_savedStderr = -1;
        return;
    }
    close(fds[1]);
    const int readFd = fds[0];
    m_pump = std::thread([this, readFd] { Pump(readFd); });
}

VerboseFilter::~VerboseFilter() {
    if (m_savedStderr < 0) return;
    std::fflush(stderr);
    dup2(m_savedStderr, STDERR_FILENO);  // closes the pipe's last write end: the pump ends
    m_pump.join();
    close(m_savedStderr);
}

void VerboseFilter::Pump(int readFd) {
    std::string pending;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(readFd, chunk, sizeof chunk);
        if (n <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(n));
        // Whole lines only (a progress bar line ends in CR), so a secret is never split.
        const std::size_t end = pending.find_last_of("\r\n");
        if (end == std::string::npos && pending.size() < 65536) continue;
        const std::size_t cut = end == std::string::npos ? pending.size() : end + 1;
        WriteAll(m_savedStderr, MaskSecrets(pending.substr(0, cut)));
        pending.erase(0, cut);
    }
    if (!pending.empty()) WriteAll(m_savedStderr, MaskSecrets(pending));
    close(readFd);
}

}  // namespace rktool
