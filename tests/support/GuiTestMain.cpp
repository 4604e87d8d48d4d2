#include <QApplication>
#include <gtest/gtest.h>

// The offscreen platform warns about every window operation it does not model.
static QtMessageHandler DefaultHandler = nullptr;

static void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith("This plugin does not support"))
        return;
    DefaultHandler(type, context, text);
}

// GUI tests run on Qt's offscreen platform unless a display was asked for.
int main(int argc, char** argv) {
    DefaultHandler = qInstallMessageHandler(QuietOffscreen);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
