#include <QApplication>
#include <gtest/gtest.h>

// GUI tests run on Qt's offscreen platform unless a display was asked for.
// The offscreen platform warns about every window operation it does not model.
static void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith("This plugin does not support"))
        return;
    qt_message_output(type, context, text);
}

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietOffscreen);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
