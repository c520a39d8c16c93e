#include "VerboseFilter.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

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

// The login lines: "PASS secret", "Authorization: Basic secret".
void MaskLoginLine(std::string& line) {
    if (line.compare(0, 5, "PASS ") == 0) {
        line.replace(5, std::string::npos, kMask);
        return;
    }
    for (const char* header : {"authorization:", "proxy-authorization:"}) {
        const std::string name(header);
        if (!StartsWithNoCase(line, 0, name)) continue;
        const std::size_t pos = line.find_first_not_of(' ', name.size());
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

std::string MaskedTrace(int type, const char* data, std::size_t size) {
    const char* prefix = nullptr;
    switch (type) {
        case CURLINFO_TEXT:
            prefix = "* ";
            break;
        case CURLINFO_HEADER_IN:
            prefix = "< ";
            break;
        case CURLINFO_HEADER_OUT:
            prefix = "> ";
            break;
        default:
            return std::string();
    }
    // Masked before the prefix goes on: a login line is matched from its first character.
    return prefix + MaskSecrets(std::string(data, size));
}

int WriteVerboseTrace(void*, int type, const char* data, std::size_t size) {
    const std::string text = MaskedTrace(type, data, size);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
    return 0;
}

}  // namespace rktool
