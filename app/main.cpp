// The program: the application object, the main window and the message loop.
#include "LinquaryApplication.h"
#include "TMainForm.h"

int main(int argc, char *argv[])
{
    LinquaryApplication app(argc, argv);
    TMainForm form;
    form.show();
    return app.exec();
}
