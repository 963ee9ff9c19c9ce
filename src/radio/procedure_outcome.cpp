/*
 * Queries an outcome's step list and records a running one: Begin opens it, Note appends only
 * while it is open, End closes it and passes it on.
 */
#include "radio/procedure_outcome.h"

#include <algorithm>

bool ProcedureOutcome::Succeeded() const
{
    // A completed outcome with no steps passes too.
    return ending == Ending::Completed && FirstFailure() == nullptr;
}

const StepOutcome* ProcedureOutcome::FirstFailure() const
{
    const auto it = std::find_if(steps.begin(), steps.end(),
                                 [](const StepOutcome& s) { return s.verdict != Verdict::Ok; });
    return it != steps.end() ? &*it : nullptr;
}

const StepOutcome* ProcedureOutcome::Find(Step step, int index) const
{
    // Searched from the back, so the latest of repeated judgements wins.
    const auto it = std::find_if(steps.rbegin(), steps.rend(),
                                 [&](const StepOutcome& s) { return s.step == step && s.index == index; });
    return it != steps.rend() ? &*it : nullptr;
}

void OutcomeRecorder::Begin(Procedure procedure)
{
    m_current = ProcedureOutcome{};
    m_current.procedure = procedure;
    m_open = true;
}

void OutcomeRecorder::Note(Step step, Verdict verdict, int index)
{
    if (m_open) m_current.steps.push_back({step, index, verdict});
}

void OutcomeRecorder::End(Ending ending)
{
    if (!m_open) return;
    // Closed before the observer runs, so a nested End returns at once.
    m_open = false;
    m_current.ending = ending;
    m_last = std::move(m_current);
    m_current = ProcedureOutcome{};
    if (m_observer) m_observer(m_last);
}
