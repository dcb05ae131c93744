/*
 * Turns a JSON value into the Base64 text of one RSA block. EncryptData is the way in: it checks
 * that a key is stored, takes a parsed key from DecodePublicKey or from its per-thread cache, then
 * passes the dumped JSON through RsaPublicKey::Encrypt and Base64Encode. Failures travel back as
 * Result errors with a readable text. Copies of a parsed key share one reference-counted Impl, so
 * copying does not read the PEM text again.
 */
#include "rewards/EncryptionHelper.h"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "rewards/SatsAPI.h"

// Owns the OpenSSL key handle. It is held by shared_ptr and must not be copied, as two copies
// would free one handle twice. EVP_PKEY_free accepts null, so an Impl whose decoding failed is
// destroyed the same way.
struct RsaPublicKey::Impl {
    EVP_PKEY* key = nullptr;
    ~Impl() { EVP_PKEY_free(key); }
};

namespace {

// Reads the oldest queued error and drops the rest, so that a later failure on this thread is not
// reported with a stale cause. With an empty queue only `what` is returned.
std::string OpenSslError(std::string_view what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return std::string(what);
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string(what) + " (" + text + ")";
}

}  // namespace

int RsaPublicKey::bits() const { return EVP_PKEY_get_bits(impl_->key); }

std::size_t RsaPublicKey::maxPlaintextBytes() const {
    // A 2048-bit key has a size of 256 bytes, which leaves 245 for the plaintext. A size of 11 or
    // less gives 0 instead of wrapping round in the unsigned type.
    const int size = EVP_PKEY_get_size(impl_->key);
    return size > 11 ? static_cast<std::size_t>(size - 11) : 0;
}

engine::Result<std::string> RsaPublicKey::Encrypt(std::string_view plaintext) const {
    if (plaintext.size() > maxPlaintextBytes()) {
        return engine::Result<std::string>::Fail("the payload of " + std::to_string(plaintext.size()) +
                                                 " bytes does not fit one block of " +
                                                 std::to_string(maxPlaintextBytes()) + " bytes");
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(impl_->key, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
        return engine::Result<std::string>::Fail(OpenSslError("could not set up RSA encryption"));
    }
    const auto* in = reinterpret_cast<const unsigned char*>(plaintext.data());
    std::size_t outLength = 0;
    // With a null output buffer this call only reports the room needed. The second call writes the
    // block and sets outLength to the bytes really used, to which the text is then cut.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &outLength, in, plaintext.size()) <= 0) {
        return engine::Result<std::string>::Fail(OpenSslError("could not size the ciphertext"));
    }
    std::string out(outLength, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLength, in,
                         plaintext.size()) <= 0) {
        return engine::Result<std::string>::Fail(OpenSslError("RSA encryption failed"));
    }
    out.resize(outLength);
    return out;
}

engine::Result<RsaPublicKey> EncryptionHelper::DecodePublicKey(std::string_view publicKey) {
    using R = engine::Result<RsaPublicKey>;
    if (publicKey.empty()) return R::Fail("no key text");
    if (publicKey.size() > kMaxPemBytes) return R::Fail("the key text is too long");
    // Created before the decoder, which writes the handle straight into impl->key. From then on
    // each return path frees the handle through Impl.
    auto impl = std::make_shared<RsaPublicKey::Impl>();
    // With no structure named the decoder takes both PEM forms of an RSA public key.
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&impl->key, "PEM", nullptr, "RSA",
                                                              OSSL_KEYMGMT_SELECT_PUBLIC_KEY, nullptr, nullptr);
    if (decoder == nullptr) return R::Fail(OpenSslError("could not set up the key reader"));
    const auto* data = reinterpret_cast<const unsigned char*>(publicKey.data());
    std::size_t length = publicKey.size();
    const int decoded = OSSL_DECODER_from_data(decoder, &data, &length);
    OSSL_DECODER_CTX_free(decoder);
    if (decoded != 1 || impl->key == nullptr) {
        ERR_clear_error();
        return R::Fail("the key is not an RSA public key in PEM form");
    }
    RsaPublicKey key(std::move(impl));
    if (key.bits() < kMinimumKeyBits) {
        return R::Fail("the RSA key has " + std::to_string(key.bits()) + " bits; at least " +
                       std::to_string(kMinimumKeyBits) + " are required");
    }
    return key;
}

std::string EncryptionHelper::Base64Encode(std::string_view bytes) {
    // Base64 makes 4 characters of each started group of 3 bytes, and EVP_EncodeBlock also writes
    // a closing zero byte, hence the + 1. A 256-byte block needs 4 * 86 + 1 = 345 bytes, of which
    // the resize keeps 344.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

engine::Result<std::string> EncryptionHelper::EncryptData(const engine::JsonNode& data, std::string_view publickey) {
    using R = engine::Result<std::string>;
    // kNoKeyText comes back as a successful result, so a caller that only tests for failure goes
    // on and sends this text as its data.
    if (SatsAPI::savedSatspKey().empty()) {
        engine::Debug::LogError("Tried to encrypt data but no certificate has been saved");
        return std::string(kNoKeyText);
    }
    // Reading PEM text costs far more than one encryption: the last key read is kept, per
    // thread, for as long as the same text comes back.
    struct CachedKey {
        std::string pem;
        std::optional<RsaPublicKey> key;
    };
    thread_local CachedKey cache;
    // The text and the key are replaced together and only after a good decode, so a refused key
    // leaves the earlier pair usable.
    if (!cache.key || cache.pem != publickey) {
        auto key = DecodePublicKey(publickey);
        if (!key) return R::Fail("cannot encipher: " + key.error());
        cache.pem = std::string(publickey);
        cache.key = std::move(key).value();
    }
    auto cipher = cache.key->Encrypt(engine::Json::Dump(data));
    if (!cipher) return R::Fail("cannot encipher: " + cipher.error());
    return Base64Encode(*cipher);
}
