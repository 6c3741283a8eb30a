#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QtGlobal>

#include <cstring>
#include <optional>

// Runs Qt's model checker over a model while the object lives: every structural signal and every
// answer of the model is checked against the item-model rules, and any complaint fails the test.
class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel* model) {
        s_previous = qInstallMessageHandler(&report);
        m_tester.emplace(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelCheck() {
        m_tester.reset();
        qInstallMessageHandler(s_previous);
    }
    ModelCheck(const ModelCheck&) = delete;
    ModelCheck& operator=(const ModelCheck&) = delete;

private:
    static void report(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category != nullptr && std::strcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg) {
            ADD_FAILURE() << "model check: " << message.toStdString();
            return;
        }
        if (s_previous != nullptr) {
            s_previous(type, context, message);
        }
    }
    static inline QtMessageHandler s_previous = nullptr;
    std::optional<QAbstractItemModelTester> m_tester;
};
