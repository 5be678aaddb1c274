// Turns SIGTERM, SIGHUP and SIGINT (a logout, the terminal that started the window closing,
// Ctrl-C in it) into a Qt signal on the window's thread, so the window stops its run and closes
// as it would for the user instead of dying in the middle of it. The signal handlers belong to
// the process: one notifier at a time; its end restores the default handlers.
#pragma once

#include <QObject>

class QSocketNotifier;

class CStopSignalNotifier : public QObject {
    Q_OBJECT

public:
    CStopSignalNotifier();
    ~CStopSignalNotifier() override;
    CStopSignalNotifier(const CStopSignalNotifier&) = delete;
    CStopSignalNotifier& operator=(const CStopSignalNotifier&) = delete;

    // False when the pipe the handlers write to could not be made: the signals then keep their
    // default action.
    bool IsInstalled() const { return m_pNotifier != nullptr; }

signals:
    void Requested(int nSignal);

private:
    static void OnSignal(int nSignal);
    void OnReadable();

    // The handler may only write(): it hands the signal's number to the window's thread here.
    static int s_nWriteFd;
    int m_nReadFd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
};
