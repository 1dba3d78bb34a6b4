// Who a run record names as its user, with and without the login variables a service or a cron
// job leaves unset.
#include <gtest/gtest.h>

#include <QByteArray>

#include "common/UserAccount.h"

namespace {

// Sets or clears the three variables for one test, and puts them back afterwards.
class LoginVariables {
public:
    LoginVariables() {
        for (const char* name : kNames)
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    ~LoginVariables() {
        for (const auto& [name, value, set] : saved_)
            set ? qputenv(name, value) : qunsetenv(name);
    }
    static constexpr const char* kNames[] = {"USER", "USERNAME", "LOGNAME"};

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST(UserAccount, TheFirstLoginVariableSetNamesTheUserElseTheSystemsAccount) {
    const LoginVariables restore;
    const QString account = UserAccount::systemName();
    ASSERT_FALSE(account.isEmpty()) << "the process's account has no name";

    struct Case {
        const char* user;
        const char* username;
        const char* logname;
        QString expected;
    } cases[] = {
        {"ada", "bob", "cy", "ada"},
        {nullptr, "bob", "cy", "bob"},
        {"", "", "cy", "cy"}, // set but empty counts as unset
        {nullptr, nullptr, nullptr, account},
        {"", "", "", account},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.user, c.username, c.logname};
        for (int i = 0; i < 3; ++i)
            values[i] ? qputenv(LoginVariables::kNames[i], values[i]) : qunsetenv(LoginVariables::kNames[i]);
        EXPECT_EQ(UserAccount::name(), c.expected) << c.expected.toStdString();
    }
}

} // namespace
