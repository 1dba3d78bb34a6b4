#pragma once

#include <utility>

#include <QTabWidget>

class IVLView;
class LifetimeView;

// The main window's tab container: the characterisation tab (index 0) and the lifetime tab
// (index 1). It marks unsaved data of either tab in its tab text and writes the update check's
// outcome into both tabs' message logs.
class MainView : public QTabWidget {
    Q_OBJECT

public:
    explicit MainView(QWidget* parent = nullptr);

    static inline const QString IVL_TAB_TEXT = QStringLiteral("&Characterisation");
    static inline const QString LIFETIME_TAB_TEXT = QStringLiteral("&Lifetime");

    void setIVLUnsaved();
    void setIVLSaved();
    void setLifetimeUnsaved();
    void setLifetimeSaved();
    // The texts of tabs 0 and 1.
    std::pair<QString, QString> getTabTitles() const;

    void updateAvailable(const QString& version);
    void noUpdateAvailable();
    void updateError();

    // The tab pages, in tab order.
    IVLView* ivl_view = nullptr;
    LifetimeView* lifetime_view = nullptr;

signals:
    // A message (rich text) for the message logs of both tabs; both tab views' printMessage take
    // it.
    void print_message_signal(const QString& text);
};
