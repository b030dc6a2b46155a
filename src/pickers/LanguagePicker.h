#pragma once

#include "core/SupportedLanguage.h"
#include "pickers/PickerPopup.h"

#include <QList>

class FlagImageCache;
class PickerList;
class QLineEdit;

// Picks the recognition language: "Automatic detection" first, then the
// languages whose name or code holds the search, in the table's order. A new
// picker starts with an empty search; choosing a row asks for its code (""
// for automatic detection) and then closes the picker.
class LanguagePicker final : public PickerPopup
{
    Q_OBJECT

public:
    static constexpr QSize pickerSize {320, 430};

    // `selection`: the code stored now; its row is marked.
    LanguagePicker(const QString& selection, FlagImageCache& flags, const CompositingManager& compositor,
                   QWidget* parent = nullptr);

    // The table rows that stay for `search`: all of them for an empty search
    // (nothing is trimmed: spaces are a search), else, in the table's order,
    // those whose name or else code holds it, ignoring case. Country codes are
    // not searched.
    static QList<SupportedLanguage> languages(const QString& search);

    QLineEdit* searchField() const { return m_search; }
    PickerList* list() const { return m_list; }

signals:
    void chosen(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    int shortenedHeight(int room) const override;

private:
    void fill();

    QString m_selection;
    QLineEdit* m_search;
    PickerList* m_list;
};
