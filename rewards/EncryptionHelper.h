#pragma once
// EncryptionHelper: enciphers the "data" member of reward-backend requests with the RSA public
// key that the backend hands out at game login. PKCS#1 v1.5 (block type 2) padding, the
// compact UTF-8 JSON text as one block, standard Base64 with "=" padding. The padding is
// random, so two calls on the same object give different texts of the same length.
//
// Keys are PEM text in either form: "BEGIN PUBLIC KEY" (SubjectPublicKeyInfo) or
// "BEGIN RSA PUBLIC KEY" (PKCS#1). Keys shorter than 2048 bits are refused.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/serialization/Json.h"

// An RSA public key read from PEM text.
class RsaPublicKey {
public:
    struct Impl;
    explicit RsaPublicKey(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

    int bits() const;
    // The longest plaintext of one PKCS#1 v1.5 block: the modulus length in bytes less 11.
    std::size_t maxPlaintextBytes() const;
    // One block of ciphertext (the modulus length in bytes).
    engine::Result<std::string> Encrypt(std::string_view plaintext) const;

private:
    std::shared_ptr<Impl> impl_;
};

class EncryptionHelper {
public:
    static constexpr int kMinimumKeyBits = 2048;
    static constexpr std::size_t kMaxPemBytes = 16 * 1024;
    static constexpr const char* kNoKeyText = "noPKey";

    // The Base64 ciphertext of `data`'s compact text under `publickey`; "noPKey" (with an error
    // line) when the client has stored no server key. The stored key is what decides that,
    // whatever text is passed in. Fails when the key is unusable or the text does not fit one
    // block; nothing is enciphered then.
    static engine::Result<std::string> EncryptData(const engine::JsonNode& data, std::string_view publickey);

    // The key of a PEM text (either form); fails for anything else, and for keys under 2048 bits.
    static engine::Result<RsaPublicKey> DecodePublicKey(std::string_view publicKey);

    static std::string Base64Encode(std::string_view bytes);
};
