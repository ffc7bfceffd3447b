#pragma once
// Everything one draw needs: where its vertices come from (input
// assembler), how it is shaded (pipeline) and where it lands (output
// merger). A draw-call state points at its three parts; a part it takes
// itself comes from the shared pools (RenderStateCaches) and goes back to
// them, while a part given to it stays its giver's. Copying a draw-call state
// clones its parts into pooled ones, so every draw can work on a copy.

#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/OutputMergerState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStatePool.h"
#include "libs/vmk/Singleton.h"

#include <cstdint>

namespace zun {

// The pools of draw-call state parts, made at start-up before the render
// contexts (after the preset states) and destroyed at shutdown.
class RenderStateCaches : public vmk::Singleton<RenderStateCaches> {
public:
    static constexpr uint32_t DEFAULT_POOL_SIZE = 512;

    RenderStateCaches(uint32_t inputAssemblers = DEFAULT_POOL_SIZE, uint32_t pipelines = DEFAULT_POOL_SIZE,
                      uint32_t outputMergers = DEFAULT_POOL_SIZE);

    RenderStatePool<InputAssemblerState>& GetInputAssemblerPool() { return m_inputAssemblers; }
    RenderStatePool<RenderPipelineState>& GetPipelinePool() { return m_pipelines; }
    RenderStatePool<OutputMergerState>& GetOutputMergerPool() { return m_outputMergers; }

private:
    RenderStatePool<InputAssemblerState> m_inputAssemblers;
    RenderStatePool<RenderPipelineState> m_pipelines;
    RenderStatePool<OutputMergerState> m_outputMergers;
};

class DrawCallState {
public:
    DrawCallState() = default;
    DrawCallState(const DrawCallState& other);
    DrawCallState& operator=(const DrawCallState& other);
    // Gives the pooled parts back.
    ~DrawCallState();

    // The part, taken from its pool on first use.
    InputAssemblerState& GetInputAssemblerState();
    RenderPipelineState& GetRenderPipelineState();
    OutputMergerState& GetOutputMergerState();

    // Points at a part of the caller's (null: none); a pooled previous part
    // goes back to its pool.
    void SetInputAssemblerState(InputAssemblerState* pState);
    void SetRenderPipelineState(RenderPipelineState* pState);
    void SetOutputMergerState(OutputMergerState* pState);

    bool HasInputAssemblerState() const { return m_inputAssembler.m_pState != nullptr; }
    bool HasRenderPipelineState() const { return m_pipeline.m_pState != nullptr; }
    bool HasOutputMergerState() const { return m_outputMerger.m_pState != nullptr; }
    InputAssemblerState* GetInputAssemblerStatePtr() const { return m_inputAssembler.m_pState; }
    RenderPipelineState* GetRenderPipelineStatePtr() const { return m_pipeline.m_pState; }
    OutputMergerState* GetOutputMergerStatePtr() const { return m_outputMerger.m_pState; }

private:
    template <class T>
    struct Part {
        T* m_pState = nullptr;
        // Taken from the pool: goes back to it.
        bool m_pooled = false;
    };

    template <class T>
    static T& TakeIfMissing(Part<T>& part, RenderStatePool<T>& pool);
    template <class T>
    static void Replace(Part<T>& part, T* pState, RenderStatePool<T>& pool);
    template <class T>
    static void CloneInto(Part<T>& part, const Part<T>& source, RenderStatePool<T>& pool);
    void ReleaseAll();

    Part<InputAssemblerState> m_inputAssembler;
    Part<RenderPipelineState> m_pipeline;
    Part<OutputMergerState> m_outputMerger;
};

} // namespace zun
