// Accumulates pieces of text.
#pragma once

#include <string>
#include <utility>

// Append returns the builder itself, so calls chain; ToCString hands out a reference that a later
// Append changes.
class CStringBuilder {
public:
    explicit CStringBuilder(std::string text = "") : m_text(std::move(text)) {}
    CStringBuilder& Append(const std::string& text) {
        m_text += text;
        return *this;
    }
    const std::string& ToCString() const { return m_text; }

private:
    std::string m_text;
};
