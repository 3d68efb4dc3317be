#pragma once

// A minisign key pair made for one test, and signatures in the minisign file format made with
// it, so that tests can sign packages without any key of the program's.

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

inline std::string to_base64(const unsigned char* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::string to_base64(std::string_view text) {
  return to_base64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class TestKey {
 public:
  TestKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(public_.data(), secret_.data());
    randombytes_buf(id_.data(), id_.size());
  }

  // Another key under this key's id: a forger who copied the id.
  TestKey with_id_of(const TestKey& other) const {
    TestKey copy = *this;
    copy.id_ = other.id_;
    return copy;
  }

  // The public-key file, and the build setting that carries it (Base64 of the file).
  std::string public_file() const {
    std::vector<unsigned char> line{'E', 'd'};
    line.insert(line.end(), id_.begin(), id_.end());
    line.insert(line.end(), public_.begin(), public_.end());
    return "untrusted comment: minisign public key test\n" + to_base64(line.data(), line.size()) + "\n";
  }
  std::string setting() const { return to_base64(public_file()); }

  // The signature file of `data`: prehashed ("ED") or over the data itself ("Ed").
  std::string sign(std::string_view data, bool prehashed = true,
                   std::string_view trusted = "timestamp:1767225600\tfile:package") const {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const auto* message = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t size = data.size();
    if (prehashed) {
      crypto_generichash(digest.data(), digest.size(), message, size, nullptr, 0);
      message = digest.data();
      size = digest.size();
    }
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, message, size, secret_.data());
    std::vector<unsigned char> line{'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), id_.begin(), id_.end());
    line.insert(line.end(), sig.begin(), sig.end());

    std::vector<unsigned char> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), trusted.begin(), trusted.end());
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_.data());
    return "untrusted comment: signature from a test key\n" + to_base64(line.data(), line.size()) +
           "\ntrusted comment: " + std::string(trusted) + "\n" + to_base64(global.data(), global.size()) + "\n";
  }

 private:
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
  std::array<unsigned char, 8> id_{};
};

}  // namespace test_support
