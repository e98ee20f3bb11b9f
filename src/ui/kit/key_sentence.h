#pragma once

// Help text that names keys inside running prose: "Press the new keys. [[⌫]] clears the row,
// [[⎋]] cancels." A span from "[[" to "]]" is drawn as key caps, the rest as words that flow
// and wrap like prose. The caps and the punctuation that follows them directly never part.

#include "engine/key_combo.h"
#include "ui/kit/paint.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <ostream>
#include <vector>

namespace panefit::ui {

struct KeySentencePiece {
    enum class Kind { word, keys };
    Kind kind = Kind::word;
    // A word (never empty, no white space), or the glyph text between "[[" and "]]" as written.
    QString text;
    // For keys: the characters right after "]]" up to the next white space ("," or ").").
    QString trailing;
    // For keys built from a combination rather than from markup: its caps come from the
    // combination's parts, so a "]" key or an unnamed key shows as it is (`text` stays empty).
    std::optional<KeyCombo> combo;

    static KeySentencePiece word(QString text) { return {Kind::word, std::move(text), {}, std::nullopt}; }
    static KeySentencePiece keys(QString keys, QString trailing = {})
    {
        return {Kind::keys, std::move(keys), std::move(trailing), std::nullopt};
    }
    static KeySentencePiece keysOf(const KeyCombo& combo, QString trailing = {})
    {
        return {Kind::keys, {}, std::move(trailing), combo};
    }
    friend bool operator==(const KeySentencePiece&, const KeySentencePiece&) = default;
};

std::ostream& operator<<(std::ostream& os, const KeySentencePiece& piece);

// Cuts a text into words and key spans. An unclosed "[[" is dropped and the rest becomes words;
// two spans with nothing between them leave the second as the first one's trailing text.
std::vector<KeySentencePiece> parseKeySentence(const QString& text);

// What assistive technology reads: the pieces joined by single spaces, a key span read as its
// caps' labels joined by "+" ("Super+Space"), followed directly by its trailing text.
QString spokenKeySentence(const std::vector<KeySentencePiece>& pieces);

class KeySentence : public QWidget {
    Q_OBJECT
public:
    // Words take the font of the sentence (set it) and the colour of `ink`, or of the surrounding
    // palette when none is given.
    KeySentence(std::vector<KeySentencePiece> pieces, double size, double lineSpacing,
                std::optional<Ink> ink = std::nullopt, QWidget* parent = nullptr);

    const std::vector<KeySentencePiece>& pieces() const { return m_pieces; }
    QString spoken() const;

    static constexpr double wordSpace = 3.6;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::vector<KeySentencePiece> m_pieces;
    std::optional<Ink> m_ink;
};

} // namespace panefit::ui
