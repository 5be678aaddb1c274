/*
 * Checks the records in which a conversion reports its result, by writing them with
 * CConverterResult and reading them back through CResultReader. The reader gets the bytes in
 * pieces of chosen sizes, since a channel may cut a record anywhere, and the outcome is looked at
 * after Finish. The tests cover paths with awkward bytes, a full run with several records, lines
 * that must be ignored and the separate wording meant for people. Some hold a comma locale in
 * scope, so numbers have to keep their decimal point both when written and when read.
 */
#include "protocol/converter_result.h"
#include "protocol/result_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outcome the records give, fed to the reader in pieces of nPiece bytes.
CResultReader ReadInPieces(const std::string& records, size_t nPiece) {
    // The piece size must be above zero, or the loop would never advance. substr shortens the last
    // piece to what is left.
    CResultReader reader;
    for (size_t i = 0; i < records.size(); i += nPiece) {
        reader.Feed(std::string_view(records).substr(i, nPiece));
    }
    reader.Finish();
    return reader;
}

// A field holds any bytes, and a record any length, however the channel cuts it.
TEST(ConverterResult, APathOfAnyBytesAndLengthReadsBackWhole) {
    const std::string paths[] = {"/v/out.mp4",
                                 "/v/100% sure.mp4",
                                 "/v/two\nlines\r.mp4",
                                 "/v/%0A literally.mp4",
                                 "/v/\x1b]0;title\x07 tab\t.mkv",
                                 "/v/ünïcödé clip.mkv",
                                 "/" + std::string(4096, 'a') + "/out.mp4"};
    for (const auto& path : paths) {
        const std::string record = CConverterResult::DoneRecord(path);
        // The first line break found is the record's last byte, so line breaks inside the path
        // were encoded and cannot end the record early.
        EXPECT_EQ(record.find_first_of("\r\n"), record.size() - 1) << path;
        // Pieces of one byte cut through every escape and every multi-byte character, while the
        // full size delivers the record in a single call.
        for (const size_t nPiece : {size_t{1}, size_t{7}, size_t{511}, record.size()}) {
            const CResultReader reader = ReadInPieces(record, nPiece);
            EXPECT_EQ(reader.GetOutcome().m_end, RUN_END_DONE) << path;
            EXPECT_EQ(reader.GetOutcome().m_strOutputPath, path) << nPiece;
        }
    }
}

// Every record of a run, in the order convert says them, fills the outcome; the last end wins.
TEST(ConverterResult, TheRecordsOfARunFillTheOutcome) {
    testsupport::ScopedCommaLocale comma;
    // The details hold spaces and an empty last entry; all three must come back as separate
    // entries for the comparison with folder to succeed.
    const CRunReason folder{REASON_OUTPUT_FOLDER_NOT_WRITABLE,
                            {"/media/stick with spaces", "Read-only file system", ""}};
    const std::string records =
        CConverterResult::TemporaryRecord("/v/.out.partial-12.mp4") +
        CConverterResult::QualityChoseRecord(24, "auto quality chose crf 24 (SSIM 0.9712)") +
        CConverterResult::ShortSourceRecord(6.9, 20.0) + CConverterResult::NotDoneRecord(folder);
    EXPECT_NE(records.find("short-source 6.900 20.000\n"), std::string::npos) << records;
    const CResultReader reader = ReadInPieces(records, 3);
    const CRunOutcome& outcome = reader.GetOutcome();
    EXPECT_EQ(reader.GetTemporaryPath(), "/v/.out.partial-12.mp4");
    EXPECT_EQ(outcome.m_nChosenCrf, 24);
    EXPECT_EQ(outcome.m_strQualityChoice, "auto quality chose crf 24 (SSIM 0.9712)");
    EXPECT_DOUBLE_EQ(outcome.m_dSourceEnd, 6.9);
    EXPECT_DOUBLE_EQ(outcome.m_dSourceLength, 20.0);
    EXPECT_EQ(outcome.m_end, RUN_END_NOT_DONE);
    EXPECT_EQ(outcome.m_reason, folder);

    // The records already end with a not-done record. The stopped record after it must replace
    // both the end and the reason, leaving nothing of the folder's details.
    const CResultReader stopped = ReadInPieces(records + CConverterResult::StoppedRecord(15), 64);
    EXPECT_EQ(stopped.GetOutcome().m_end, RUN_END_STOPPED);
    EXPECT_EQ(stopped.GetOutcome().m_reason, (CRunReason{REASON_STOPPED, {"SIGTERM (signal 15)"}}));
}

TEST(ConverterResult, AKeptQualityIsAReasonApartFromTheOutcome) {
    // The run finishes although the quality search failed. Its reason therefore goes into
    // m_qualityKept, and m_reason stays unset, as it tells why a run did not finish.
    const CRunReason why{REASON_SAMPLES_FAILED, {"no SSIM was measured"}};
    const CResultReader reader = ReadInPieces(
        CConverterResult::QualityKeptRecord(why) + CConverterResult::DoneRecord("/v/out.mp4"), 5);
    EXPECT_TRUE(reader.GetOutcome().IsDone());
    EXPECT_EQ(reader.GetOutcome().m_qualityKept, why);
    EXPECT_EQ(reader.GetOutcome().m_strQualityChoice,
              "auto quality keeps the profile's crf: no SSIM was measured");
    EXPECT_FALSE(reader.GetOutcome().m_reason.IsSet());
}

// What is no record of the protocol changes nothing, and a channel that ended without an end
// record leaves the outcome unsaid.
TEST(ConverterResult, LinesThatAreNoRecordsAreIgnored) {
    // Several entries come close to a record: a known word without its value, a value that is no
    // number, a comma as decimal sign, or the wording for people. None may change a field, not
    // even in part.
    const char* others[] = {"",
                            "convert-output: /v/out.mp4",
                            "convert-short-source: 0.500 7200.000",
                            "done",
                            "not-done x",
                            "not-done 0",
                            "stopped SIGTERM",
                            "short-source 6,9 20,0",
                            "quality-chose x words",
                            "frame= 1 time=6.9"};
    for (const char* other : others) {
        const CResultReader reader = ReadInPieces(std::string(other) + "\n", 4);
        EXPECT_EQ(reader.GetOutcome().m_end, RUN_END_NONE) << other;
        EXPECT_DOUBLE_EQ(reader.GetOutcome().m_dSourceEnd, 0.0) << other;
        // -1 means that no crf was chosen; 0 could not say so, being a valid crf.
        EXPECT_EQ(reader.GetOutcome().m_nChosenCrf, -1) << other;
    }
}

// The forms for people, when convert runs by hand.
TEST(ConverterResult, TheLinesForPeopleReadTheSameInEveryLocale) {
    testsupport::ScopedCommaLocale comma;
    // The percent sign is encoded as well, so an encoded line break can be told from a name that
    // literally contains %0A.
    EXPECT_EQ(CConverterResult::FormatOutputLine("/v/100%\r\n.mp4"),
              "convert-output: /v/100%25%0D%0A.mp4");
    EXPECT_EQ(CConverterResult::FormatShortSourceLine(6.9, 20.0),
              "convert-short-source: 6.900 20.000");
    // The chosen crf need not be one of those measured: 24 lies between the samples at 28 and 22.
    // SSIM is rounded to four decimals and seconds to one, so 0.97124 reads 0.9712 and 4.06 reads
    // 4.1.
    EXPECT_EQ(CConverterResult::DescribeQualityChoice(
                  24, {{28, 0.97124}, {22, 0.98661}, {16, 0.99342}}, 3, 2.0, 4.06),
              "auto quality chose crf 24 (SSIM 0.9712 at crf 28, 0.9866 at crf 22, 0.9934 at crf "
              "16; 3 samples of 2.0 s, 4.1 s of sampling)");
    EXPECT_EQ(CConverterResult::DescribeQualityChoice(40, {{40, 0.99}}, 1, 1.0, 0.5),
              "auto quality chose crf 40 (SSIM 0.9900 at crf 40; 1 sample of 1.0 s, 0.5 s of "
              "sampling)");
    EXPECT_EQ(CConverterResult::DescribeSignal(9), "SIGKILL (signal 9)");
}

} // namespace
