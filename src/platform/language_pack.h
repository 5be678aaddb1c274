// The window's texts by numeric id, from <app folder>/config/lang/<lang>.ini, section [text].
// <lang> comes from LC_ALL, LC_MESSAGES or LANG ("de" from "de_DE.UTF-8"); "en" when that pack
// is missing, and for every id the chosen pack lacks.
#pragma once

#include <map>
#include <string>

class CLanguagePack {
public:
    static CLanguagePack* GetInstance();
    static void Release();

    // The text, or empty text when no pack has the id.
    std::string GetValueString(int nId) const;
    const std::string& GetLanguage() const { return m_strLanguage; }

    // "de_DE.UTF-8" -> "de"; "C", "POSIX" and empty -> "en".
    static std::string LanguageFromLocale(const std::string& locale);

private:
    CLanguagePack();

    std::string m_strLanguage;
    std::map<int, std::string> m_texts;
};
