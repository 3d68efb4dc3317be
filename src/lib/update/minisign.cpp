/*
 * Reads minisign public keys and checks signatures with libsodium. Both entry points accept either
 * readable text or Base64 of it, bring it down to lines, and decode the binary line into fixed
 * positions: two algorithm letters, eight bytes of key id, then the key or signature. verify()
 * succeeds only after two signature checks, one over the data and one over the first signature
 * joined with the trusted comment.
 */
#include "lib/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace lib::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
// The closing space matters: what follows this prefix is exactly the text that the global
// signature covers.
constexpr std::string_view trusted_prefix = "trusted comment: ";
// 2 + 8 + 32 = 42 bytes for a key, and 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t key_line_bytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t signature_line_bytes = 2 + 8 + crypto_sign_BYTES;

bool sodium_ready() {
  // sodium_init() gives 0 the first time and 1 when the library was already started; only a
  // negative value is a failure. The static runs it once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Standard Base64 with padding, the whole text and nothing else.
std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  // Four characters make three bytes, and the extra 3 cover an incomplete last group: 56
  // characters get room for 45 bytes and fill 42.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at a foreign character and still reports success, so
  // `end` must be compared with the end of the text. Blanks inside the text are therefore refused.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// The returned views point into `text`, which must outlive them. A final line break adds no empty
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

Result<PublicKey> read_public_key(std::string_view text) {
  text = trim(text);
  std::string_view key_line = text;
  std::string file;
  // The decoded length tells the forms apart: 42 bytes are the key line itself, any other length
  // is taken as a whole file. Text that does not decode falls through and fails at the key line
  // below. `file` owns the characters that `key_line` may point to.
  if (text.starts_with(untrusted_prefix)) {
    file = std::string(text);
  } else if (auto decoded = base64(text); decoded && decoded->size() != key_line_bytes) {
    file.assign(decoded->begin(), decoded->end());
  }
  if (!file.empty()) {
    const auto parts = lines(file);
    if (parts.size() < 2 || !parts[0].starts_with(untrusted_prefix)) {
      return util::fail("the public key is not a minisign public-key file");
    }
    key_line = trim(parts[1]);
  }
  const auto bytes = base64(key_line);
  if (!bytes || bytes->size() != key_line_bytes) return util::fail("the public key line does not decode to a key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return util::fail("the public key is not an Ed25519 key");
  PublicKey key;
  std::copy_n(bytes->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(bytes->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<void> verify(const PublicKey& key, std::string_view signature, std::string_view data) {
  if (!sodium_ready()) return util::fail("libsodium cannot start");
  signature = trim(signature);
  std::string file;
  if (!signature.starts_with(untrusted_prefix)) {
    const auto decoded = base64(signature);
    if (!decoded) return util::fail("the signature is neither a signature file nor Base64 of one");
    file.assign(decoded->begin(), decoded->end());
    // From here `signature` points into `file`, so `file` must not change or end before the checks
    // are done.
    signature = file;
    if (!signature.starts_with(untrusted_prefix)) return util::fail("the signature is not a minisign signature");
  }
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature. The first is covered by neither signature, so nothing may depend on its text.
  const auto parts = lines(signature);
  if (parts.size() < 4 || !parts[2].starts_with(trusted_prefix)) {
    return util::fail("the signature is not a minisign signature");
  }
  const auto sig = base64(trim(parts[1]));
  if (!sig || sig->size() != signature_line_bytes) return util::fail("the signature line does not decode");
  const auto global = base64(trim(parts[3]));
  if (!global || global->size() != crypto_sign_BYTES) return util::fail("the global signature does not decode");

  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return util::fail("unknown signature algorithm");
  // The id merely names a key and gives a clearer error; the proof is the signature check below.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2)) {
    return util::fail("signed with another key");
  }
  const unsigned char* detached = sig->data() + 10;

  const auto* message = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t message_size = data.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  // For "ED" the signed message is the 64-byte digest, so both the pointer and the size have to
  // change together.
  if (prehashed) {
    if (crypto_generichash(digest.data(), digest.size(), message, message_size, nullptr, 0) != 0) {
      return util::fail("cannot compute the digest");
    }
    message = digest.data();
    message_size = digest.size();
  }
  if (crypto_sign_verify_detached(detached, message, message_size, key.key.data()) != 0) {
    return util::fail("the signature does not match");
  }

  // The trusted comment is signed together with the signature, so it cannot be swapped.
  const std::string_view comment = parts[2].substr(trusted_prefix.size());
  // The 64 raw signature bytes come first and the comment follows without its prefix. The comment
  // line is not trimmed, because blanks at its end are part of what was signed.
  std::vector<unsigned char> signed_comment(detached, detached + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0) {
    return util::fail("the trusted comment's signature does not match");
  }
  return {};
}

}  // namespace lib::update
