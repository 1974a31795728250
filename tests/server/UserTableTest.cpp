#include "UserTable.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vendorcenter::server;

namespace {

const std::string kSalt = "0123456789abcdef";
const std::string kPassword = "s3cret P\xC3\xA4ss";  // a blank and a non-ASCII letter

UserTable clerkOnly() {
    auto parsed = UserTable::parse(userLine("clerk", kPassword, kSalt) + "\n");
    EXPECT_TRUE(parsed.users) << parsed.error;
    return parsed.users.value_or(UserTable());
}

}  // namespace

TEST(Sha256, MatchesKnownDigestsAcrossBlockBoundaries) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 55 bytes leave room for the length in one block; 56 need a second.
    EXPECT_EQ(sha256Hex(std::string(55, 'x')), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072");
    EXPECT_EQ(sha256Hex(std::string(56, 'x')), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e");
    EXPECT_EQ(sha256Hex(std::string(63, 'x')), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2");
    EXPECT_EQ(sha256Hex(std::string(64, 'x')), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c");
    EXPECT_EQ(sha256Hex(std::string(65, 'x')), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9");
    EXPECT_EQ(sha256Hex(std::string(119, 'x')), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c");
    EXPECT_EQ(sha256Hex(std::string(120, 'x')), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98");
    EXPECT_EQ(sha256Hex(std::string(1'000'000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Base64, DecodesPaddedTextAndRefusesEverythingElse) {
    EXPECT_EQ(decodeBase64("Y2xlcms6czNjcmV0IFDDpHNz"), "clerk:" + kPassword);
    EXPECT_EQ(decodeBase64(""), "");
    EXPECT_EQ(decodeBase64("YQ=="), "a");
    EXPECT_EQ(decodeBase64("YWI="), "ab");
    EXPECT_EQ(decodeBase64("+/+/"), std::string("\xFB\xFF\xBF"));
    EXPECT_FALSE(decodeBase64("YQ"));      // padding missing
    EXPECT_FALSE(decodeBase64("Y==="));    // too much padding
    EXPECT_FALSE(decodeBase64("YQ==YQ==")); // data after the padding
    EXPECT_FALSE(decodeBase64("Y Q=="));
    EXPECT_FALSE(decodeBase64("YQ-_"));    // the URL alphabet is not Basic's
}

TEST(UserTable, AcceptsTheRightPasswordOnly) {
    const UserTable users = clerkOnly();
    EXPECT_EQ(users.size(), 1u);
    EXPECT_TRUE(users.accepts("clerk", kPassword));
    EXPECT_FALSE(users.accepts("clerk", "s3cret PAss"));
    EXPECT_FALSE(users.accepts("clerk", kPassword + " "));
    EXPECT_FALSE(users.accepts("clerk", ""));
    EXPECT_FALSE(users.accepts("Clerk", kPassword));
    EXPECT_FALSE(users.accepts("", kPassword));
}

TEST(UserTable, ReadsAuthorizationHeaders) {
    const UserTable users = clerkOnly();
    EXPECT_TRUE(users.acceptsAuthorization("Basic Y2xlcms6czNjcmV0IFDDpHNz"));
    EXPECT_TRUE(users.acceptsAuthorization("basic  Y2xlcms6czNjcmV0IFDDpHNz "));
    EXPECT_FALSE(users.acceptsAuthorization(""));
    EXPECT_FALSE(users.acceptsAuthorization("Basic"));
    EXPECT_FALSE(users.acceptsAuthorization("Bearer Y2xlcms6czNjcmV0IFDDpHNz"));
    EXPECT_FALSE(users.acceptsAuthorization("Basic Y2xlcms="));  // "clerk", no colon
    EXPECT_FALSE(users.acceptsAuthorization("Basic not base64!"));
    // Latin-1 from clients that ignore the challenge's charset is read as such.
    EXPECT_TRUE(users.acceptsAuthorization("Basic Y2xlcms6czNjcmV0IFDkc3M="));
    EXPECT_FALSE(users.acceptsAuthorization("Basic Y2xlcms6czNjcmV0IFDD"));  // "s3cret P\xC3": cut short
}

TEST(UserTable, ParsesFilesWithCommentsAndSaysWhatIsWrong) {
    const std::string clerk = userLine("clerk", kPassword, kSalt);
    const std::string boss = userLine("boss", "other", "");  // an empty salt is allowed
    auto parsed = UserTable::parse("# who may write\n\n" + clerk + "\r\n  " + boss + "  \n");
    ASSERT_TRUE(parsed.users) << parsed.error;
    EXPECT_EQ(parsed.users->size(), 2u);
    EXPECT_TRUE(parsed.users->accepts("boss", "other"));
    EXPECT_TRUE(parsed.users->accepts("clerk", kPassword));

    const auto errorOf = [](const std::string& text) { return UserTable::parse(text).error; };
    EXPECT_EQ(errorOf(""), "it lists no user");
    EXPECT_EQ(errorOf("# nobody\n"), "it lists no user");
    EXPECT_EQ(errorOf(clerk + "\nclerk:salt\n"), "line 2 is not user:salt:hash");
    EXPECT_EQ(errorOf("a:b:c:d\n"), "line 1 is not user:salt:hash");
    EXPECT_EQ(errorOf(":salt:" + std::string(64, 'a')), "line 1 has no user name");
    EXPECT_EQ(errorOf("clerk:salt:" + std::string(64, 'A')), "line 1: the hash must be 64 lower-case hex digits");
    EXPECT_EQ(errorOf("clerk:salt:abc"), "line 1: the hash must be 64 lower-case hex digits");
    EXPECT_EQ(errorOf(clerk + "\n" + clerk), "line 2 names user \"clerk\" a second time");
}

TEST(UserTable, HashPasswordLinesUseAFreshSaltAndAreAccepted) {
    std::istringstream in(kPassword + "\r\n");
    std::ostringstream out;
    std::ostringstream errors;
    ASSERT_EQ(printUserLine("clerk", in, out, errors), 0) << errors.str();
    const std::string line = out.str();
    ASSERT_EQ(line.back(), '\n');
    auto parsed = UserTable::parse(line);
    ASSERT_TRUE(parsed.users) << parsed.error;
    EXPECT_TRUE(parsed.users->accepts("clerk", kPassword));
    EXPECT_NE(userLine("clerk", kPassword), userLine("clerk", kPassword));  // salts differ

    std::istringstream empty("\n");
    EXPECT_EQ(printUserLine("clerk", empty, out, errors), 2);
    std::istringstream nothing("");
    EXPECT_EQ(printUserLine("clerk", nothing, out, errors), 2);
    std::istringstream some("pw\n");
    EXPECT_EQ(printUserLine("a:b", some, out, errors), 2);
}

TEST(UsersOnTheCommandLine, TakesAFileAndAUserToHashFor) {
    const auto withUsers = parseCommandLine({"--users", "/etc/vendorcenter/users", "--listen=127.0.0.1:9000"});
    ASSERT_TRUE(withUsers.options) << withUsers.error;
    EXPECT_EQ(withUsers.options->usersFile, "/etc/vendorcenter/users");
    EXPECT_FALSE(withUsers.options->hashPasswordUser);
    EXPECT_EQ(parseCommandLine({"--users=u.txt"}).options->usersFile, "u.txt");
    EXPECT_TRUE(parseCommandLine({}).options->usersFile.empty());

    EXPECT_EQ(parseCommandLine({"--hash-password", "clerk"}).options->hashPasswordUser, "clerk");
    EXPECT_EQ(parseCommandLine({"--users"}).error, "--users needs the path of a users file");
    EXPECT_EQ(parseCommandLine({"--users="}).error, "--users needs the path of a users file");
    EXPECT_EQ(parseCommandLine({"--hash-password"}).error, "--hash-password needs a user name");
}
