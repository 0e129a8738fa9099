// Test helper: the preference cipher done by the openssl command (package "openssl"), as
// an independent implementation to check ours against.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace opensslcli {

// Returns what the command prints. Its error output is dropped and a non-zero exit status throws,
// so a failed command cannot pass for one with an empty result.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    // The count from fread sets the length, as deciphered output may contain NUL bytes.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

// Removes line ends only; trailing spaces stay.
inline std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// A scratch folder that is removed on leaving the scope, also when a command throws. Its name
// depends on the process alone, so two workspaces alive at once would share it and the first to go
// would delete the other's files.
class Workspace {
  public:
    Workspace() {
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvora-openssl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~Workspace() { std::filesystem::remove_all(dir_); }
    // The stream is a temporary, closed at the end of its statement, so the content is on disk
    // before the path reaches a command.
    std::string file(const std::string& name, const std::string& content) const {
        auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Only forms the path; the command is expected to create the file.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};

// PBKDF2-HMAC-SHA1, 1000 rounds, 8-byte key, as hex.
inline std::string deriveKeyHex(const std::string& passPhrase, const std::string& vectorHex) {
    std::string colons =
        trim(run("openssl kdf -keylen 8 -kdfopt digest:SHA1 -kdfopt 'pass:" + passPhrase +
                 "' -kdfopt hexsalt:" + vectorHex + " -kdfopt iter:1000 PBKDF2"));
    std::string hex;
    for (char c : colons)
        if (c != ':') hex += char(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

// A file that cannot be opened reads as the empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes two digits at a time and ignores an odd last one; a pair that does not start with a hex
// digit makes stoi throw.
inline std::string hexToBytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::string bytesToHex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a byte above 127 could otherwise give a negative index. 0xE2 gives
    // kHex[14] and kHex[2], "e2".
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The stored text for a value: Base64 of vector followed by DES-CBC ciphertext.
inline std::string encipher(const std::string& passPhrase, const std::string& vectorHex,
                            const std::string& value) {
    Workspace ws;
    std::string key = deriveKeyHex(passPhrase, vectorHex);
    std::string plain = ws.file("plain", value);
    std::string cipher = ws.path("cipher");
    // OpenSSL 3 keeps single DES in the legacy provider, and naming a provider stops the default
    // one from loading by itself, so both are named. With -K and -iv the command derives no key
    // and writes no salt header.
    run("openssl enc -des-cbc -provider legacy -provider default -K " + key + " -iv " + vectorHex +
        " -in " + plain + " -out " + cipher);
    std::string whole = ws.file("whole", hexToBytes(vectorHex) + readFile(cipher));
    return trim(run("openssl base64 -A -in " + whole));
}

// The value of a stored text, deciphered with the pass phrase.
inline std::string decipher(const std::string& passPhrase, const std::string& stored) {
    Workspace ws;
    std::string b64 = ws.file("stored", stored);
    std::string wholePath = ws.path("whole");
    run("openssl base64 -d -A -in " + b64 + " -out " + wholePath);
    std::string whole = readFile(wholePath);
    if (whole.size() < 8) throw std::runtime_error("stored text shorter than the vector");
    std::string vectorHex = bytesToHex(whole.substr(0, 8));
    std::string body = ws.file("body", whole.substr(8));
    std::string key = deriveKeyHex(passPhrase, vectorHex);
    // Not trimmed, because a final newline may belong to the value.
    return run("openssl enc -d -des-cbc -provider legacy -provider default -K " + key + " -iv " +
               vectorHex + " -in " + body);
}

}  // namespace opensslcli
