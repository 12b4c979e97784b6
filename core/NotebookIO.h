// NotebookIO: writing a notebook tree to a .lqy file and reading one back.
#pragma once

#include "NotebookNode.h"
#include "TStructuredStorage.h"

#include <QString>

#include <memory>

// How a read ended.
struct NotebookLoadResult {
    enum class Status {
        Complete,    // everything the file's counts promised was read
        Damaged,     // a notebook, but something it promised could not be read; the tree holds what was
        NotANotebook // no readable compound file, or one without a "MODELS" stream; no tree
    };
    Status status = Status::NotANotebook;
    // The tree read (its root's children are the models); never null, empty for NotANotebook.
    std::unique_ptr<NotebookNode> root = std::make_unique<NotebookNode>();
    QString fileName;
    // What went wrong, for a message ("the file is not a compound file", "model 2 is damaged", ...).
    QString reason;
    HRESULT code = S_OK;
};

class NotebookIO
{
public:
    NotebookIO() = default;
    Q_DISABLE_COPY_MOVE(NotebookIO)

    // Writes the tree below root to path, atomically: true only when every element and value was
    // written and the file committed; on false the file that was at path is untouched and
    // errorString() says why.
    bool WriteNotebook(const NotebookNode &root, const QString &path);
    // Reads the notebook at path into a new tree. Touches nothing else.
    NotebookLoadResult LoadNotebook(const QString &path);

    QString errorString() const { return m_error; }
    HRESULT lastResult() const { return m_lastResult; }

private:
    // The storage object of the one save or load under way.
    std::unique_ptr<TStructuredStorage> FStorage;
    QString m_error;
    HRESULT m_lastResult = S_OK;
};
