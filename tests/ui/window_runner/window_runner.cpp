// A window, on the fake desktop, that converts SOURCE with PROFILE as soon as it runs, as if
// Convert had been pressed, and stops on signals as brimvale does; tests end it with a signal,
// as a logout would. Exits 0 once the window has closed and its run has ended.
//   window_runner SOURCE PROFILE
#include "fake_desktop.h"
#include "media/convert_environment.h"
#include "ui/main_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    QApplication app(argc, argv);
    CConvertEnvironment::GetInstance()->Initialize();
    CFakeDesktop desktop;
    CMainDlg dlg(desktop);
    dlg.OnInitDialog();
    dlg.StopOnSignals();
    qobject_cast<QComboBox*>(dlg.GetControl(CMainDlg::IDC_PROFILE_COMBO))->setEditText(argv[2]);
    dlg.AcceptSource(argv[1]);
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnConvert(); });
    dlg.DoModal();
    return 0;
}
