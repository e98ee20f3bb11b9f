// Saves a PNG of a KWin Wayland session through KWin's org.kde.KWin.ScreenShot2 interface.
//
//   kwin_screenshot OUT.png [WINDOW-ID]   (the whole workspace, or one window by KWin's id)
//
// KWin answers only a program that a desktop entry names with
// X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 (the entry's Exec resolved, compared
// with the caller's /proc/PID/exe); the KWin test session writes such an entry for this program.
// The image comes raw through a pipe, described by the call's answer. Exit status 0 when saved.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kwin_screenshot OUT.png [WINDOW-ID]\n");
        return 2;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("kwin_screenshot: pipe");
        return 1;
    }
    QVariantMap options{{QStringLiteral("include-decoration"), true}, {QStringLiteral("include-cursor"), false},
                        {QStringLiteral("native-resolution"), true}};
    const bool window = argc == 3;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                       QStringLiteral("org.kde.KWin.ScreenShot2"),
                                                       window ? QStringLiteral("CaptureWindow") : QStringLiteral("CaptureWorkspace"));
    {
        // The descriptor is passed as a copy: the message's must be gone too, or the read below
        // never sees the pipe's end.
        QVariantList arguments;
        if (window)
            arguments << QString::fromUtf8(argv[2]);
        arguments << options << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        call.setArguments(arguments);
    }
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    call = QDBusMessage();
    ::close(fds[1]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "kwin_screenshot: %s: %s\n", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        ::close(fds[0]);
        return 1;
    }
    const QVariantMap result = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    QByteArray data;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            std::perror("kwin_screenshot: read");
            return 1;
        }
        data.append(buffer, n);
    }
    ::close(fds[0]);
    const int width = result.value(QStringLiteral("width")).toInt();
    const int height = result.value(QStringLiteral("height")).toInt();
    const int stride = result.value(QStringLiteral("stride")).toInt();
    const auto format = static_cast<QImage::Format>(result.value(QStringLiteral("format")).toInt());
    if (result.value(QStringLiteral("type")).toString() != QStringLiteral("raw") || width <= 0 || height <= 0 ||
        data.size() < qsizetype(stride) * height) {
        std::fprintf(stderr, "kwin_screenshot: an unexpected image (%dx%d, stride %d, %lld bytes)\n", width, height, stride,
                     static_cast<long long>(data.size()));
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format);
    if (!image.save(QString::fromUtf8(argv[1]), "PNG")) {
        std::fprintf(stderr, "kwin_screenshot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
