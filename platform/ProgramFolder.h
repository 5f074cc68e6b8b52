#pragma once
// The program folder: the folder of the program's executable, where the program
// keeps the files it ships (the dialog library, the element library, the
// default table) and its settings file.

#include <QString>

// The folder without a trailing separator. Tests point it elsewhere with
// SetProgramFolder; otherwise it is the executable's folder, empty when the
// executable cannot be found.
QString ProgramFolder();

// Makes ProgramFolder answer `folder` from now on; an empty text goes back to
// the executable's folder.
void SetProgramFolder(const QString& folder);

// The file of that name in the program folder.
QString ProgramFile(const QString& name);
