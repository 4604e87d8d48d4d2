#pragma once
#include <QTabBar>

// The drive tab strip: every tab of one fixed size, which the window derives from its font. The
// tabs take the strip's font like any other child (a style sheet would stop that).
class TDriveTabs : public QTabBar {
public:
    explicit TDriveTabs(QWidget* parent = nullptr);

    void SetTabSize(QSize size);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize TabSize{22, 18};
};
