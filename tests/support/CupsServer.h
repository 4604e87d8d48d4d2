#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

// A print system of the test's own: a cupsd with its configuration, spool and socket in a
// temporary folder, with two queues of the CUPS-PDF driver whose output is dropped. This process's
// print calls (Qt's and the test's) and the CUPS tools it runs are pointed at its socket.
class TCupsServer {
public:
    static constexpr const char* PdfQueue = "VellitorPdf";         // the default, takes jobs
    static constexpr const char* RefusingQueue = "VellitorRefuse"; // set to refuse jobs
    static constexpr const char* RefusalReason = "closed for the test";

    TCupsServer();
    ~TCupsServer();

    // Starts cupsd and adds the queues; false and Failure when that could not be done.
    bool Start();
    const std::string& Failure() const { return Why; }

    // Stops cupsd where it is, as a print server that no longer answers (its socket still takes
    // connections), and lets it go on; it is let go on before it is ended.
    void Stop();
    void Resume();
    const std::string& SocketPath() const { return Socket; }
    // Whether cupsd still runs, and the end of its log: for a test's failure.
    bool Running() const { return Daemon && Daemon->state() == QProcess::Running; }
    std::string LogTail() const;

    // Runs a CUPS tool on this server; its standard output, or an empty string when it failed.
    std::string Run(const QString& program, const QStringList& arguments);
    // The title of every job the queue has had, oldest first (UTF-8).
    std::vector<std::string> JobTitles(const char* queue) const;
    // The document of the queue's last job as it was handed over (kept in the spool), empty when
    // there is none.
    std::string LastDocument() const;

private:
    bool Fail(const std::string& why);

    TTempDir Dir;
    std::string Socket;
    std::unique_ptr<QProcess> Daemon;
    bool HadServer = false;
    bool Stopped = false;
    QByteArray OldServer;
    std::string Why;
};
