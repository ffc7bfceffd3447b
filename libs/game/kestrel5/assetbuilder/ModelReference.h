#pragma once
// A handle on a model that may still be building: the model (the asset)
// and the job that builds it, either of which may be empty. IsTaskDone
// takes the job's model once the job has finished, on the main thread.
//
// JOB is the model build job: an AssetBuilderMain with `m_model` (shared
// pointer to the model it builds) and `m_constructAmount` (the constructed
// state it must reach); its model answers GetConstructedState().

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <utility>

namespace zun::game {

template <class JOB>
class ModelReference {
public:
    using Model = typename decltype(std::declval<JOB&>().m_model)::element_type;

    ModelReference() = default;
    ModelReference(vmk::shared_ptr<Model> asset, vmk::shared_ptr<JOB> job)
        : m_asset(std::move(asset))
        , m_job(std::move(job))
    {
    }

    const vmk::shared_ptr<Model>& GetAsset() const { return m_asset; }
    const vmk::shared_ptr<JOB>& GetJob() const { return m_job; }

    // Whether the handle now holds its model; a finished (or, for a handle
    // without a model, cancelled) job is consumed.
    bool IsTaskDone()
    {
        if (m_job == nullptr) {
            return m_asset != nullptr;
        }
        if (m_asset != nullptr && m_job->IsCancelled()) {
            m_job = nullptr;
            m_asset = nullptr;
            return false;
        }
        const bool cancelled = m_asset == nullptr && m_job->IsCancelled();
        if (m_job->GetState() != AssetBuilderMain::STATE_FINISHED && !cancelled) {
            return false;
        }
        const auto& model = m_job->m_model;
        // The state may be an enumeration and the amount a plain number.
        if (model != nullptr &&
            static_cast<int>(model->GetConstructedState()) == static_cast<int>(m_job->m_constructAmount)) {
            m_asset = model;
        } else {
            m_asset = nullptr;
        }
        m_job = nullptr;
        return m_asset != nullptr;
    }

private:
    vmk::shared_ptr<Model> m_asset;
    vmk::shared_ptr<JOB> m_job;
};

} // namespace zun::game
