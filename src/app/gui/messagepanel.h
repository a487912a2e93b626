#pragma once

#include "app/helppage.h"
#include "app/messagepanelsize.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dm {

// The small borderless window over everything that tells the user what a long or
// failing operation is doing: a notice that the caller hides when its work is done,
// a progress bar during transfers, and the troubleshooting form that waits for Close.
class TMessagePanel : public QDialog {
    Q_OBJECT
public:
    explicit TMessagePanel(QWidget* parent = nullptr);

    // Shows the lines in the panel, sized to them (width and height are replaced by the
    // measured size) and centred on the screen; empties the list. Not modal: returns at
    // once with the panel visible. Modal: shows Close and Help and returns when Close is
    // pressed, with the panel visible again for the caller to hide.
    void ShowMessagePanel(int width, int height, const QColor& panelColour,
                          const QColor& textColour, PanelAlignment alignment, bool modal,
                          QStringList& lines);
    void hidePanel();

    // The transfer progress bar: placed along the bottom of the label and shown with
    // nothing done, then its total and its count of parts done, then hidden.
    void placeProgressBar();
    void setProgressTotal(int total);
    void setProgressDone(int done);
    void hideProgressBar();

    // A Cancel button along the bottom of a notice while a run goes: the handler is called
    // once when it is pressed (the button then stays disabled). An empty handler hides the
    // button. The notice grows by the button's strip; the modal form never shows it.
    void setCancelHandler(std::function<void()> handler);

    QLabel* messageLabel() const { return MessageLabel; }

    // How Help hands its page to the browser (the desktop by default), and where it says
    // that no browser took it (a message box over the panel by default); tests replace
    // both.
    FileOpener openFile;
    std::function<void(const QString&)> reportError;
    QProgressBar* progressBar() const { return ProgressBar1; }

public slots:
    void CloseButtonClick();
    void HelpButtonClick();
    void CancelButtonClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColours(const QColor& panelColour, const QColor& textColour);
    void layoutButtons();
    void centreOnScreen();
    // Shows or hides the Cancel strip of a notice, growing or shrinking the panel.
    void showCancelStrip(bool shown);
    int cancelStripHeight() const;

    QLabel* MessageLabel;
    QProgressBar* ProgressBar1;
    QPushButton* CloseButton;
    QPushButton* HelpButton;
    QPushButton* CancelButton;
    std::function<void()> m_cancel;
    bool m_cancelStrip = false; // the panel's size includes the Cancel strip
    int m_stripWidening = 0;    // and the width it added for the button
    Qt::Alignment m_horizontal = Qt::AlignHCenter;
};

} // namespace dm
