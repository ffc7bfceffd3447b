#include "libs/hal/render/DrawCallState.h"

namespace zun {

namespace {

void ResetInputAssembler(InputAssemblerState& state)
{
    state.Clear();
}

void ResetPipeline(RenderPipelineState& state)
{
    state.Reset();
}

void ResetOutputMerger(OutputMergerState& state)
{
    state.m_Viewports.clear();
    state.m_ScissorRects.clear();
    state.SetRenderTargets(nullptr);
    state.ResetClears();
}

} // namespace

RenderStateCaches::RenderStateCaches(uint32_t inputAssemblers, uint32_t pipelines, uint32_t outputMergers)
    : m_inputAssemblers(inputAssemblers, &ResetInputAssembler), m_pipelines(pipelines, &ResetPipeline),
      m_outputMergers(outputMergers, &ResetOutputMerger)
{
}

template <class T>
T& DrawCallState::TakeIfMissing(Part<T>& part, RenderStatePool<T>& pool)
{
    if (part.m_pState == nullptr) {
        part.m_pState = pool.Take();
        part.m_pooled = true;
    }
    return *part.m_pState;
}

template <class T>
void DrawCallState::Replace(Part<T>& part, T* pState, RenderStatePool<T>& pool)
{
    if (part.m_pooled && part.m_pState != pState) {
        pool.Give(part.m_pState);
    }
    part.m_pState = pState;
    part.m_pooled = false;
}

template <class T>
void DrawCallState::CloneInto(Part<T>& part, const Part<T>& source, RenderStatePool<T>& pool)
{
    if (source.m_pState == nullptr) {
        return;
    }
    T& clone = TakeIfMissing(part, pool);
    clone = *source.m_pState;
}

DrawCallState::DrawCallState(const DrawCallState& other)
{
    RenderStateCaches& caches = RenderStateCaches::Instance();
    CloneInto(m_inputAssembler, other.m_inputAssembler, caches.GetInputAssemblerPool());
    CloneInto(m_pipeline, other.m_pipeline, caches.GetPipelinePool());
    CloneInto(m_outputMerger, other.m_outputMerger, caches.GetOutputMergerPool());
}

DrawCallState& DrawCallState::operator=(const DrawCallState& other)
{
    if (this != &other) {
        DrawCallState copy(other);
        ReleaseAll();
        std::swap(m_inputAssembler, copy.m_inputAssembler);
        std::swap(m_pipeline, copy.m_pipeline);
        std::swap(m_outputMerger, copy.m_outputMerger);
    }
    return *this;
}

DrawCallState::~DrawCallState()
{
    ReleaseAll();
}

void DrawCallState::ReleaseAll()
{
    if (!m_inputAssembler.m_pooled && !m_pipeline.m_pooled && !m_outputMerger.m_pooled) {
        m_inputAssembler = {};
        m_pipeline = {};
        m_outputMerger = {};
        return;
    }
    RenderStateCaches& caches = RenderStateCaches::Instance();
    Replace<InputAssemblerState>(m_inputAssembler, nullptr, caches.GetInputAssemblerPool());
    Replace<RenderPipelineState>(m_pipeline, nullptr, caches.GetPipelinePool());
    Replace<OutputMergerState>(m_outputMerger, nullptr, caches.GetOutputMergerPool());
}

InputAssemblerState& DrawCallState::GetInputAssemblerState()
{
    return TakeIfMissing(m_inputAssembler, RenderStateCaches::Instance().GetInputAssemblerPool());
}

RenderPipelineState& DrawCallState::GetRenderPipelineState()
{
    return TakeIfMissing(m_pipeline, RenderStateCaches::Instance().GetPipelinePool());
}

OutputMergerState& DrawCallState::GetOutputMergerState()
{
    return TakeIfMissing(m_outputMerger, RenderStateCaches::Instance().GetOutputMergerPool());
}

void DrawCallState::SetInputAssemblerState(InputAssemblerState* pState)
{
    Replace(m_inputAssembler, pState, RenderStateCaches::Instance().GetInputAssemblerPool());
}

void DrawCallState::SetRenderPipelineState(RenderPipelineState* pState)
{
    Replace(m_pipeline, pState, RenderStateCaches::Instance().GetPipelinePool());
}

void DrawCallState::SetOutputMergerState(OutputMergerState* pState)
{
    Replace(m_outputMerger, pState, RenderStateCaches::Instance().GetOutputMergerPool());
}

} // namespace zun
