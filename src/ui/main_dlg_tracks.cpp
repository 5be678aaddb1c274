// CMainDlg's audio and subtitle lists: filled from the chosen source's track list (read with its
// details, main_dlg_source.cpp), and read back as the next run's track request.
#include "ui/main_dlg.h"

#include "engine/track_choice.h"
#include "ui/text_format.h"

#include <QComboBox>
#include <QVariant>

namespace {

// "eng, Director's comments (aac)": what tells one track from another.
std::string DescribeTrack(const CStreamInfo& stream) {
    // With neither a language nor a title the text still names the codec, as in "? (ac3)".
    std::string text = stream.m_language.empty() ? "?" : stream.m_language;
    if (!stream.m_title.empty()) {
        text += ", " + stream.m_title;
    }
    return text + " (" + stream.m_codec + ")";
}

// The words go in as the item's data, so the choice can be read back whatever language the shown
// text is in.
void AddItem(QComboBox* pCombo, const std::string& text, const std::string& words) {
    pCombo->addItem(QString::fromStdString(text), QString::fromStdString(words));
}

} // namespace

// Both lists are rebuilt from nothing, which drops the user's choice and leaves each on its first
// entry; an empty media gives just the fixed entries. The data words must stay in the form that
// GetTrackRequest hands to the parsers.
void CMainDlg::FillTrackLists(const CMediaInfo& media) {
    m_pAudioCombo->clear();
    AddItem(m_pAudioCombo, LangText(IDS_AUDIO_AS_FORMAT_ALLOWS), "");
    for (const auto& [nTrack, audio] : media.m_audioStreams) {
        AddItem(m_pAudioCombo,
                CTextFormat::Fill(
                    LangText(IDS_TRACK), std::nullopt,
                    std::vector<std::string>{std::to_string(nTrack), DescribeTrack(*audio)}),
                std::to_string(nTrack));
    }
    m_pSubtitlesCombo->clear();
    AddItem(m_pSubtitlesCombo, LangText(IDS_SUBTITLES_KEEP), "keep");
    AddItem(m_pSubtitlesCombo, LangText(IDS_SUBTITLES_NONE), "none");
    for (const auto& [nTrack, subtitle] : media.m_subtitleStreams) {
        // Skipping a track does not renumber the rest: with track 1 left out, track 2 is still
        // "burn:2".
        if (subtitle->m_kind != SUBTITLE_KIND_OTHER) {
            AddItem(m_pSubtitlesCombo,
                    CTextFormat::Fill(LangText(IDS_SUBTITLES_BURN), std::nullopt,
                                      DescribeTrack(*subtitle)),
                    "burn:" + std::to_string(nTrack));
        }
    }
}

CTrackRequest CMainDlg::GetTrackRequest() const {
    CTrackRequest request;
    const std::string audio = m_pAudioCombo->currentData().toString().toStdString();
    // Empty data is the first entry's, so the request keeps its default audio choice.
    if (!audio.empty()) {
        CTrackRequest::ParseAudioTrack(audio, request);
    }
    CTrackRequest::ParseSubtitles(m_pSubtitlesCombo->currentData().toString().toStdString(),
                                  request);
    return request;
}
