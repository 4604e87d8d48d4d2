/*
 * Runs a cupsd of its own for the tests, reached through a socket in a temporary folder, with one
 * queue that takes jobs and one that refuses them. Start writes the configuration, points
 * CUPS_SERVER and libcups at the socket, launches the daemon and waits for it to answer before
 * adding the queues; a step that makes it give up leaves its reason in Why. JobTitles asks the
 * server for its jobs, while LastDocument looks in the spool folder directly. Stop and Resume
 * suspend the process with signals, and the destructor ends it and puts the former server setting
 * back.
 */
#include "support/CupsServer.h"

#include <cups/cups.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), text.size()) == static_cast<qint64>(text.size());
}

// The filters run as the user lp: they pass through the test's folder to its spool and scratch.
void OpenToFilters(const QString& path, bool sticky) {
    // These bits make 0755, enough to pass through and read; the flag adds writing for group and
    // others, which makes 0777.
    QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                             QFile::ExeOther;
    if (sticky)
        all |= QFile::WriteGroup | QFile::WriteOther;
    QFile::setPermissions(path, all);
}

} // namespace

TCupsServer::TCupsServer() : Socket(Dir.Join("cups.sock")) {}

TCupsServer::~TCupsServer() {
    // Start creates Daemon straight after changing CUPS_SERVER, with no return between, so without
    // a Daemon there is nothing to undo.
    if (!Daemon)
        return;
    // A process held by SIGSTOP doesn't act on SIGTERM until it is continued, so ending a stopped
    // daemon would otherwise take the full 10 s and a kill.
    Resume();
    Daemon->terminate();
    if (!Daemon->waitForFinished(10000))
        Daemon->kill();
    Daemon->waitForFinished(5000);
    // Later tests of this process use the machine's print system again.
    if (HadServer)
        qputenv("CUPS_SERVER", OldServer);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

void TCupsServer::Stop() {
    // The state check matters: processId() is 0 when nothing runs, and kill with 0 would stop the
    // test's own process group.
    if (Daemon && Daemon->state() == QProcess::Running && !Stopped)
        Stopped = kill(static_cast<pid_t>(Daemon->processId()), SIGSTOP) == 0;
}

void TCupsServer::Resume() {
    if (Stopped && kill(static_cast<pid_t>(Daemon->processId()), SIGCONT) == 0)
        Stopped = false;
}

std::string TCupsServer::LogTail() const {
    QFile log(QString::fromStdString(Dir.Join("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(600).toStdString() : "";
}

bool TCupsServer::Fail(const std::string& why) {
    Why = why + "; cupsd's log ends: " + LogTail();
    return false;
}

bool TCupsServer::Start() {
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
    if (cupsd.isEmpty())
        return Fail("cupsd is not installed");
    if (!QFile::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"))
        return Fail("the CUPS-PDF driver is not installed");
    const std::string root = Dir.Path();
    for (const char* sub : {"spool", "cache", "state", "log", "ppd"})
        Dir.MakeDir(sub);
    Dir.MakeDir("tmp");
    OpenToFilters(QString::fromStdString(root), false);
    OpenToFilters(QString::fromStdString(Dir.Join("tmp")), true);
    // PreserveJobFiles keeps the printed documents in the spool, where LastDocument finds them,
    // and DefaultAuthType None lets lpadmin and cupsreject work without a password.
    const std::string conf = "Listen " + Socket +
                             "\nLogLevel info\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                             "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                             "  </Limit>\n</Policy>\n";
    const std::string files = "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " +
                              root + "/cache\nStateDir " + root + "/state\nTempDir " + root +
                              "/tmp\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                              "/log/access_log\nPageLog " + root +
                              "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    if (!WriteText(Dir.Join("cupsd.conf"), conf) || !WriteText(Dir.Join("cups-files.conf"), files))
        return Fail("the configuration could not be written");

    // Qt's print support and the tools reach the print system through libcups, which takes the
    // server from CUPS_SERVER; this thread's choice may have been made already.
    HadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    OldServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QByteArray::fromStdString(Socket));
    cupsSetServer(Socket.c_str());

    Daemon = std::make_unique<QProcess>();
    Daemon->setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so QProcess follows the daemon itself; the loop below
    // takes an ended process as a failure.
    Daemon->start(cupsd, {"-f", "-c", QString::fromStdString(Dir.Join("cupsd.conf")), "-s",
                          QString::fromStdString(Dir.Join("cups-files.conf"))});
    if (!Daemon->waitForStarted(5000))
        return Fail("cupsd could not be started: " + Daemon->errorString().toStdString());
    QElapsedTimer waited;
    waited.start();
    while (Run("lpstat", {"-r"}).find("is running") == std::string::npos) {
        if (Daemon->state() != QProcess::Running)
            return Fail("cupsd ended: " + Daemon->readAll().toStdString());
        if (waited.elapsed() > 15000)
            return Fail("cupsd did not answer within 15 s");
        QThread::msleep(100);
    }
    const QString driver = "lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd";
    // A failed lpadmin is forgiven if lpstat then knows the queue; only when both fail does Start
    // give up.
    for (const char* queue : {PdfQueue, RefusingQueue})
        if (Run("lpadmin", {"-p", queue, "-v", "file:/dev/null", "-m", driver, "-E"}).empty() &&
            Run("lpstat", {"-p", queue}).empty())
            return Fail(std::string("the queue ") + queue + " could not be added");
    Run("lpadmin", {"-d", PdfQueue});
    Run("cupsreject", {"-r", RefusalReason, RefusingQueue});
    if (Run("lpstat", {"-a", RefusingQueue}).find("not accepting") == std::string::npos)
        return Fail("the queue could not be set to refuse jobs");
    return true;
}

// An empty result means the tool failed or took over 15 s; a success without output returns one
// space, so callers can test with empty(). LC_ALL=C keeps the messages in the English that Start
// searches for.
std::string TCupsServer::Run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", QString::fromStdString(Socket));
    env.insert("LC_ALL", "C");
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(15000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return "";
    std::string out = tool.readAllStandardOutput().toStdString();
    return out.empty() ? " " : out;
}

// Finished jobs count too. The titles are copied before cupsFreeJobs releases them, then sorted by
// job id, so they come oldest first.
std::vector<std::string> TCupsServer::JobTitles(const char* queue) const {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::pair<int, std::string>> byId;
    for (int i = 0; i < count; ++i)
        byId.emplace_back(jobs[i].id, jobs[i].title ? jobs[i].title : "");
    cupsFreeJobs(count, jobs);
    std::sort(byId.begin(), byId.end());
    std::vector<std::string> titles;
    for (auto& job : byId)
        titles.push_back(job.second);
    return titles;
}

std::string TCupsServer::LastDocument() const {
    QDir spool(QString::fromStdString(Dir.Join("spool")));
    // cupsd names the first document of job 12 d00012-001; the zero padding makes the order by
    // name the order by job, so the last is the newest.
    const QStringList documents = spool.entryList({"d*-001"}, QDir::Files, QDir::Name);
    return documents.isEmpty() ? "" : spool.filePath(documents.last()).toStdString();
}
