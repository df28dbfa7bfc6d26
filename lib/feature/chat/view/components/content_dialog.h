#pragma once
#include "data/model/match_prompt.h"
#include "feature/chat/model/text_editing_controller.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <memory>
#include <optional>

class AppScope;
class ChatEvents;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct ChatState;

// The template form: one field per fill-in field of the template, Cancel and Done. It is modal and
// only the chat closes it: neither Escape nor a click outside does.
class ContentDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int formWidth = 400;
    static constexpr int titleHeight = 50;
    static constexpr int estimatePerField = 50;
    static constexpr int fieldMargin = 8;
    // The form's height for the height of its fields: at least 120 and at most 500 of fields, plus 140.
    static int heightFor(int fieldsHeight);
    // The ten languages of a drop-down: the text shown, then the value.
    static QList<QPair<QString, QString>> languages(const AppScope &scope);
    // A field's label (before the first "=") and example (after the last "=").
    static QString labelOf(const QString &inner);
    static QString exampleOf(const QString &inner);

    ContentDialog(ChatEvents &chat, AppScope &scope, const ChatState &state, QWidget *parent = nullptr);
    ~ContentDialog() override;

    const QList<std::shared_ptr<TextEditingController>> &controllers() const { return m_controllers; }
    const QList<QWidget *> &fields() const { return m_fields; }
    QLabel *title() const { return m_title; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *doneButton() const { return m_done; }
    QScrollArea *fieldList() const { return m_scroll; }
    bool isMeasured() const { return m_measured; }
    // Closes the form; the chat asks for this once it has taken the answer.
    void closeForm();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    void reject() override;

private:
    void orderKeyboardFocus();
    QWidget *buildTextField(const MatchPrompt &match, const std::shared_ptr<TextEditingController> &value);
    QWidget *buildLanguageField(const MatchPrompt &match, const std::shared_ptr<TextEditingController> &value);
    void measure();
    void applyTexts();

    ChatEvents &m_chat;
    AppScope &m_scope;
    QList<MatchPrompt> m_matches;
    QList<std::shared_ptr<TextEditingController>> m_controllers;
    QList<QWidget *> m_fields;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QVBoxLayout *m_fieldLayout;
    QPushButton *m_cancel;
    QPushButton *m_done;
    bool m_measured = false;
    std::optional<int> m_measuredHeight;
    bool m_closing = false;
};
