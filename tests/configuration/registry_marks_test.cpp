/*
 * Drives the start-up update check against real values under one registry key of the current user.
 * A test seeds FirstRun and LastUpdateDate, runs Check, then reads the values back through
 * CRegUtil, so what m_marks wrote is seen without its own help. A result of 1 means the update is
 * due and comes with the configured address; 0 leaves the caller's string alone. The date is
 * recorded on a marked first run or by SaveLastUpdateDate, not by a due check itself.
 */
#include "app_folder_fixture.h"
#include "configuration/registry_marks.h"
#include "platform/reg_util.h"
#include "platform/time_bean.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kKey = "Software\\Brimvale\\Converter";

class RegistryMarksTest : public AppFolderTest {
protected:
    void SetUp() override {
        AppFolderTest::SetUp();
        WriteProductConfig(R"(<config><product>
            <parameter name="CFG_UPDATE_URL" value="https://updates.example/"/>
          </product></config>)");
        m_marks.SetRegPath(kKey);
    }
    static std::string Value(const std::string& name) {
        return CRegUtil().GetCStringRegSZValue(RegRoot::CurrentUser, kKey, name);
    }
    // ASSERT_TRUE needs a void function and returns only from this one: after a failed write the
    // calling test records the failure and still goes on.
    static void SetValue(const std::string& name, const std::string& value) {
        ASSERT_TRUE(CRegUtil().SaveCStringRegSZValue(RegRoot::CurrentUser, kKey, name, value));
    }
    // One start-up check: its result and the address it handed back.
    std::pair<int, std::string> Check() {
        // A starting text that no configuration holds tells "left alone" from "set to empty": a
        // check that is not due keeps it, a due check without an address clears it.
        std::string url = "untouched";
        const int due = m_marks.CheckUpdateDue(url);
        return {due, url};
    }

    CRegistryMarks m_marks;
    const std::string m_today = TimeBean().GetDateString();
};

TEST_F(RegistryMarksTest, AVeryFirstStartWithoutMarksOffersTheUpdate) {
    EXPECT_EQ(Check(), std::make_pair(1, std::string("https://updates.example/")));
    // Declining writes nothing, so the next start offers it again.
    EXPECT_EQ(Value("LastUpdateDate"), "");
    EXPECT_EQ(Value("FirstRun"), "");
    EXPECT_EQ(Check().first, 1);
}

TEST_F(RegistryMarksTest, AMarkedFirstRunRecordsTodayAndIsNotDueUntilTomorrow) {
    SetValue("FirstRun", "true");
    EXPECT_EQ(Check(), std::make_pair(0, std::string("untouched")));
    EXPECT_EQ(Value("FirstRun"), "false");
    EXPECT_EQ(Value("LastUpdateDate"), m_today);

    EXPECT_EQ(Check(), std::make_pair(0, std::string("untouched"))); // the same day

    SetValue("LastUpdateDate", "2000-01-01"); // as if the last start was long ago
    EXPECT_EQ(Check(), std::make_pair(1, std::string("https://updates.example/")));
}

TEST_F(RegistryMarksTest, TakingTheOfferUpRecordsToday) {
    SetValue("LastUpdateDate", "2000-01-01");
    ASSERT_EQ(Check().first, 1);
    m_marks.SaveLastUpdateDate();
    EXPECT_EQ(Value("LastUpdateDate"), m_today);
    EXPECT_EQ(Check().first, 0);
}

TEST_F(RegistryMarksTest, ADateThatIsNotTodayIsDueWhateverItSays) {
    for (const std::string& date :
         std::vector<std::string>{"2999-12-31", "garbage", "01.01.2000"}) {
        // The stored text is only compared with today's date, not read as a date, so a day in the
        // future or plain garbage counts as due as well.
        SetValue("LastUpdateDate", date);
        EXPECT_EQ(Check().first, 1) << date;
    }
}

TEST_F(RegistryMarksTest, WithoutAnUpdateAddressTheCheckIsDueWithAnEmptyAddress) {
    WriteProductConfig("<config/>");
    // Drops the held configuration, so that the check reads the file just written instead of the
    // one from SetUp.
    CProductConfig::Release();
    EXPECT_EQ(Check(), std::make_pair(1, std::string()));
}

TEST_F(RegistryMarksTest, TheCheckLogsWhatItFindsInsteadOfShowingIt) {
    Check();
    SetValue("FirstRun", "yes");
    Check();
    const std::string log = ReadLog();
    EXPECT_EQ(CountOccurrences(log, kKey), 2);
    // One check ran without the mark and one with "yes", and they took different branches. Neither
    // searched text contains the other, so the two counts stay apart.
    EXPECT_EQ(CountOccurrences(log, "Update check: not first"), 1);
    EXPECT_EQ(CountOccurrences(log, "Update check: first"), 1);
}

TEST_F(RegistryMarksTest, OptCodeIsWrittenUnderTheKeyPath) {
    EXPECT_EQ(m_marks.SaveOptCode("c"), 0);
    EXPECT_EQ(Value("OptCode"), "c");
    EXPECT_EQ(m_marks.SaveOptCode("q"), 0);
    EXPECT_EQ(Value("OptCode"), "q");
}

} // namespace
