#pragma once

// A symbol beside a sentence, the rows of the tour's welcome and layouts pages. A sentence with
// "[[...]]" markup, or one built from pieces, shows its keys as caps inside the words.
//
//   [22 px: symbol] 10 [ sentence, wrapping ........................ ]

#include "ui/kit/key_sentence.h"

#include <QWidget>

#include <string_view>
#include <vector>

namespace panefit {

class TourRow final : public QWidget {
    Q_OBJECT
public:
    TourRow(std::string_view symbol, const QString& text, QWidget* parent = nullptr);
    // A sentence whose keys come from a combination, never from markup text.
    TourRow(std::string_view symbol, std::vector<ui::KeySentencePiece> pieces, QWidget* parent = nullptr);

    // The words as people (and assistive technology) read them, keys as "Ctrl+Alt+Z".
    QString spoken() const;

private:
    void build(std::string_view symbol, QWidget* sentence);

    QString m_spoken;
};

} // namespace panefit
