// The window under a German locale with the shipped packs, catalogue and layout: every text a
// user reads in it — captions, tooltips, list entries, the menu entry, the About box and the
// file dialog's filter names — is one of the German pack's, its placeholders filled. Only the
// profiles' titles, the catalogue's keys, stay as written.
#include "app_folder.h"
#include "fake_desktop.h"
#include "modal_helper.h"
#include "ui/main_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each text of the pack as a pattern that matches it with its placeholders filled, with or
// without its mnemonic's mark.
std::vector<QRegularExpression> PackPatterns(const std::string& packFile) {
    std::vector<QRegularExpression> patterns;
    std::istringstream lines(testsupport::ReadTextFile(packFile));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] < '0' || line[0] > '9' || equals == std::string::npos) {
            continue;
        }
        const QString text = QString::fromStdString(line.substr(equals + 1));
        // A text that is nothing but its placeholder ("%s") would pass anything.
        if (!QString(text)
                 .remove(QRegularExpression("%[sd%]"))
                 .contains(QRegularExpression("\\w"))) {
            continue;
        }
        QString pattern;
        for (int i = 0; i < text.size(); ++i) {
            const QString next = text.mid(i, 2);
            if (next == "%s" || next == "%d" || next == "%%") {
                pattern += next == "%s" ? ".*" : next == "%d" ? "-?[0-9]+" : "%";
                ++i;
            } else if (text[i] == '&') {
                // A mnemonic's mark: shown as an underline, and left out where no key is taken.
                pattern += "&?";
            } else {
                pattern += QRegularExpression::escape(text.mid(i, 1));
            }
        }
        patterns.emplace_back("^" + pattern + "$", QRegularExpression::DotMatchesEverythingOption);
    }
    return patterns;
}

class GermanWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.UseShippedConverter();
        m_app.UseShippedLanguages("de_DE.UTF-8");
        m_app.WriteLayout(
            testsupport::ReadTextFile(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/ui.xml"));
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\German\n");
        m_patterns = PackPatterns(m_app.ConfigFile("lang/de.ini"));
        ASSERT_GT(m_patterns.size(), 100u);
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
    }

    // Notes a text a user reads, with where it was seen.
    void Read(const QString& text, const std::string& where) {
        if (!text.isEmpty()) {
            m_read.push_back({text, where});
        }
    }
    void ReadWidgets(const QWidget& window, const std::string& where) {
        Read(window.windowTitle(), where + " title");
        for (const QWidget* pWidget : window.findChildren<QWidget*>()) {
            const std::string name = where + " " + pWidget->objectName().toStdString();
            Read(pWidget->toolTip(), name + " tooltip");
            if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget)) {
                Read(pLabel->text(), name);
            } else if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
                Read(pButton->text(), name);
            } else if (const auto* pEdit = qobject_cast<const QLineEdit*>(pWidget)) {
                // The profile box's edit holds a profile's title.
                if (qobject_cast<const QComboBox*>(pEdit->parentWidget()) == nullptr) {
                    Read(pEdit->text(), name);
                }
                Read(pEdit->placeholderText(), name + " placeholder");
            } else if (const auto* pCombo = qobject_cast<const QComboBox*>(pWidget)) {
                ReadComboBox(*pCombo, name);
            } else if (const auto* pList = qobject_cast<const QListWidget*>(pWidget)) {
                for (int i = 0; i < pList->count(); ++i) {
                    Read(pList->item(i)->text(), name + " entry");
                }
            }
        }
    }
    void ReadComboBox(const QComboBox& combo, const std::string& name) {
        const bool bProfiles = combo.objectName().toInt() == CMainDlg::IDC_PROFILE_COMBO;
        for (int i = 0; i < combo.count(); ++i) {
            if (!bProfiles) {
                Read(combo.itemText(i), name + " entry");
            }
            const QString tip = combo.itemData(i, Qt::ToolTipRole).toString();
            if (bProfiles) {
                EXPECT_FALSE(tip.isEmpty()) << combo.itemText(i).toStdString() << " has no tooltip";
                m_profileTips.insert(tip.toStdString());
            } else {
                Read(tip, name + " entry tooltip");
            }
        }
    }
    // What was read and is not a text of the German pack.
    std::vector<std::string> Foreign() const {
        std::vector<std::string> foreign;
        for (const auto& [text, where] : m_read) {
            bool bFound = false;
            for (const QRegularExpression& pattern : m_patterns) {
                bFound = bFound || pattern.match(text).hasMatch();
            }
            if (!bFound) {
                foreign.push_back(where + ": \"" + text.toStdString() + "\"");
            }
        }
        return foreign;
    }

    CAppFolder m_app;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
    std::vector<QRegularExpression> m_patterns;
    std::vector<std::pair<QString, std::string>> m_read;
    std::set<std::string> m_profileTips;
};

TEST_F(GermanWindowTest, EveryTextTheUserReadsIsGerman) {
    ReadWidgets(*m_pDlg, "window");

    // The menu entry, and the About box it opens.
    QTimer::singleShot(0, [this] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(pMenu, nullptr);
        for (const QAction* pAction : pMenu->actions()) {
            Read(pAction->text(), "menu entry");
        }
        pMenu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                m_pDlg->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_pDlg.get(), &menuEvent);
    bool bAboutShown = false;
    WhenModalShown([&](QWidget* pAbout) {
        ReadWidgets(*pAbout, "About box");
        bAboutShown = true;
        pAbout->close();
    });
    QTest::keyClick(m_pDlg.get(), Qt::Key_F1);
    EXPECT_TRUE(bAboutShown);

    // The source's file dialog: its title and its filters' names.
    qobject_cast<QAbstractButton*>(m_pDlg->GetControl(CMainDlg::IDC_BROWSE_SOURCE))->click();
    ASSERT_EQ(m_desktop.m_fileDialogs.size(), 1u);
    Read(QString::fromStdString(m_desktop.m_fileDialogs[0].title), "file dialog title");
    const QStringList filter = QString::fromStdString(m_desktop.m_fileDialogs[0].filter).split('|');
    for (int i = 0; i + 1 < filter.size(); i += 2) {
        Read(filter[i], "file dialog filter");
    }

    EXPECT_GT(m_read.size(), 40u);
    EXPECT_THAT(Foreign(), ::testing::IsEmpty());
    // Every profile explains itself in German: its own words, none of them the English text.
    EXPECT_THAT(m_profileTips, ::testing::Contains("Der Ton als Opus mit 128 kbit/s"));
    EXPECT_THAT(m_profileTips, ::testing::Not(::testing::Contains(
                                   "H.264 video and AAC sound in a Matroska file")));
}

} // namespace
