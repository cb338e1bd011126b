#pragma once

// The control's file operations. The dialogs are modal; one that is cancelled, or fails, chooses nothing.

#include <QImage>
#include <QStringList>

/// Lets the operator keep `file` under a name of their choice, and deletes it if they cancel. False if it
/// could not be moved; it then stays where it is.
bool SaveSnapshotAs(QWidget* parent, const QString& file, const QString& folder);

QString ChooseFolder(QWidget* parent, const QString& title);

/// `filter` is "description|pattern|description|pattern;pattern||". Only files that exist are returned.
QString ChooseFile(QWidget* parent, const QString& filter);
/// Lets the operator choose several, and takes the first, or nothing if it does not exist.
QString ChooseFirstFile(QWidget* parent, const QString& filter);
/// Leaves out files with a '|' in their path, which could not be told apart in a list.
QStringList ChooseFiles(QWidget* parent, const QString& filter);

/// Never removes a folder.
bool DeleteFile(const QString& path);

/// Null if the file is no picture.
QImage LoadPicture(const QString& path);
