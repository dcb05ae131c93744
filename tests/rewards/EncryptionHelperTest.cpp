// EncryptionHelper: ciphertexts deciphered with the private key and compared, the one-block
// limit, both PEM forms of a public key, and the keys that are refused.

#include "rewards/EncryptionHelper.h"

#include <gtest/gtest.h>

#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "rewards/SatsAPI.h"
#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

using engine::JsonNode;
using engine::LogType;

// Undoes EncryptData with the private key: base64 to bytes, then one RSA decryption. A refused
// decryption returns "<failed>", so a comparison in a test fails with readable text.
std::string Decipher(const std::string& privatePem, const std::string& base64) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    std::string cipher(base64.size(), '\0');
    // EVP_DecodeBlock writes whole groups of three bytes and counts each "=" as a zero byte. For a
    // 2048-bit key, 344 characters give n = 258, two more than the 256 bytes of the RSA block.
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                            reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    cipher.resize(static_cast<std::size_t>(n));
    // The size comes from the key because the block is exactly as long as its modulus; decryption
    // would refuse the 258 bytes.
    cipher.resize(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())));  // drop the padding zeros
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY_decrypt_init(ctx.get());
    // The padding can be chosen only after the init call and must be the one used for encrypting.
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    std::size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    // With a null output this call only reports how much room is needed, which can be more than
    // the text itself.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, cipher.size()) <= 0) return "<failed>";
    std::string plain(length, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in, cipher.size()) <= 0) {
        return "<failed>";
    }
    // The second call has set length to the real size of the text, so the unused tail of the
    // buffer is cut off here.
    plain.resize(length);
    return plain;
}

// The same key in the PKCS#1 form ("BEGIN RSA PUBLIC KEY").
std::string Pkcs1PublicPem(const std::string& privatePem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                                                 &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    // The selection limits the output to the public half, although the key was read from a private
    // PEM. "type-specific" asks for the key type's own layout, which is PKCS#1 for RSA, unlike the
    // general layout that PublicOf writes.
    std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "type-specific", nullptr),
        &OSSL_ENCODER_CTX_free);
    OSSL_ENCODER_to_bio(encoder.get(), out.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // data points into the memory of the BIO, so the text is copied before the BIO is freed on
    // return.
    return std::string(data, static_cast<std::size_t>(size));
}

class EncryptionHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh in-memory store keeps preferences written by one test out of the next.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        privatePem = SharedPrivateKey();
        publicPem = PublicOf(privatePem);
        // EncryptData looks at the saved key before it uses the one passed in. With none saved it
        // would answer "noPKey" and the ciphertext checks would fail.
        SatsAPI::savedSatspKey(publicPem);
    }
    // Derives the public half in the general "BEGIN PUBLIC KEY" form, so both PEM forms in these
    // tests stem from the same private key.
    static std::string PublicOf(const std::string& privatePem) {
        std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                                                     &BIO_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                                                                &EVP_PKEY_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(out.get(), key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(out.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    }

    std::string privatePem, publicPem;
    // Made anew with the fixture for each test, so counts cover that test alone.
    engine::LogCapture log;
};

TEST_F(EncryptionHelperTest, CiphertextDeciphersToTheCompactTextAndDiffersEveryCall) {
    const JsonNode data = {{"gameID", "hole-game"}, {"adRevenue", 0.25}, {"addToPiggy", false}};
    auto a = EncryptionHelper::EncryptData(data, publicPem);
    auto b = EncryptionHelper::EncryptData(data, publicPem);
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    // A 2048-bit key yields 256 bytes, which base64 turns into 86 groups of four characters: 344.
    EXPECT_EQ(a->size(), 344u);
    EXPECT_EQ(b->size(), 344u);
    // PKCS#1 v1.5 encryption padding contains random bytes, so equal input gives different
    // ciphertexts.
    EXPECT_NE(*a, *b);
    // The comparison is on exact text: members stay in the order they were written, with no spaces
    // between them.
    EXPECT_EQ(Decipher(privatePem, *a), R"({"gameID":"hole-game","adRevenue":0.25,"addToPiggy":false})");
    EXPECT_EQ(Decipher(privatePem, *b), Decipher(privatePem, *a));
}

TEST_F(EncryptionHelperTest, BothPemFormsAreRead) {
    const std::string pkcs1 = Pkcs1PublicPem(privatePem);
    // Makes sure the second round of the loop really tests the other form and not the same PEM
    // twice.
    ASSERT_NE(pkcs1.find("BEGIN RSA PUBLIC KEY"), std::string::npos);
    for (const std::string& pem : {publicPem, pkcs1}) {
        auto key = EncryptionHelper::DecodePublicKey(pem);
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(key->bits(), 2048);
        auto cipher = EncryptionHelper::EncryptData(JsonNode{{"gameID", "g"}}, pem);
        ASSERT_TRUE(cipher);
        // One private key deciphers the results of both rounds, which shows that both forms were
        // read as the same key.
        EXPECT_EQ(Decipher(privatePem, *cipher), R"({"gameID":"g"})");
    }
}

// The padding takes at least 11 bytes of the 256-byte block, which leaves 245 for the JSON text.
TEST_F(EncryptionHelperTest, TheLimitIsOneBlockOf245Bytes) {
    // {"g":"xxx..."} is 8 bytes of frame around the text.
    auto fits = EncryptionHelper::EncryptData(JsonNode{{"g", std::string(245 - 8, 'x')}}, publicPem);
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(Decipher(privatePem, *fits).size(), 245u);
    // 238 letters and the 8-byte frame make 246, one byte over. The text is refused with an error,
    // not split over several blocks.
    auto tooLong = EncryptionHelper::EncryptData(JsonNode{{"g", std::string(246 - 8, 'x')}}, publicPem);
    EXPECT_FALSE(tooLong);
    EXPECT_NE(tooLong.error().find("does not fit"), std::string::npos);
}

TEST_F(EncryptionHelperTest, BadAndShortKeysAreRefused) {
    const std::string shortKey = testsupport::RewardBackend::MakeKeyPair(1024).second;
    // In order: text with no PEM frame, a frame whose body is too short for a key, a PEM cut off
    // half way, and a well-formed key of only 1024 bits.
    for (const std::string& pem : {std::string("not a key"), std::string("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
                                   privatePem.substr(0, privatePem.size() / 2), shortKey}) {
        EXPECT_FALSE(EncryptionHelper::DecodePublicKey(pem));
        // A usable key is still saved here, so it does not step in for a bad one that is passed.
        EXPECT_FALSE(EncryptionHelper::EncryptData(JsonNode{{"gameID", "g"}}, pem));
    }
    // The short key can be parsed and is turned down for its length, so the error names the size.
    EXPECT_NE(EncryptionHelper::DecodePublicKey(shortKey).error().find("1024 bits"), std::string::npos);
}

TEST_F(EncryptionHelperTest, NoStoredKeyGivesNoPKeyWithOneErrorPerCall) {
    SatsAPI::savedSatspKey("");
    // The stored key decides, even when a usable key text is passed in.
    for (int i = 0; i < 2; ++i) {
        auto text = EncryptionHelper::EncryptData(JsonNode{{"gameID", "g"}}, publicPem);
        // A missing saved key counts as success, not as an error: callers recognise it only by
        // comparing the text with "noPKey".
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "noPKey");
    }
    // Two calls must log two errors, so the message is not held back after the first.
    EXPECT_EQ(log.Count(LogType::Error, "Tried to encrypt data but no certificate has been saved"), 2);
}

}  // namespace
}  // namespace rewardstest
