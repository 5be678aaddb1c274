// The window's texts by numeric id, from <app folder>/config/lang/<lang>.ini, section [text].
// <lang> comes from LC_ALL, LC_MESSAGES or LANG ("de" from "de_DE.UTF-8"); "en" when that pack
// is missing, and for every id the chosen pack lacks. English texts built into the program stand
// in for ids that no pack has, and for every id when config/lang is gone; a missing pack is logged.
#pragma once

#include <map>
#include <string>

class CLanguagePack {
public:
    static CLanguagePack* GetInstance();
    static void Release();

    // The text, or empty text when neither a pack nor the built-in texts have the id.
    std::string GetValueString(int nId) const;
    const std::string& GetLanguage() const { return m_strLanguage; }

    // "de_DE.UTF-8" -> "de"; "C", "POSIX" and empty -> "en".
    static std::string LanguageFromLocale(const std::string& locale);
    // The user's language from LC_ALL, LC_MESSAGES or LANG, as a pack is chosen by it.
    static std::string LanguageFromEnvironment();
    // The built-in English texts by id: the same as config/lang/en.ini.
    static const std::map<int, std::string>& GetBuiltInTexts();

private:
    CLanguagePack();

    std::string m_strLanguage;
    std::map<int, std::string> m_texts;
};
