#pragma once

#include "Loader.h"
#include "torvu/services/Services.h"
#include "halvex/assets/Font.h"
#include "halvex/assets/Geometry.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"

namespace Torvu {

// Holds one asset of the proxy, of type number N and class A, by descriptor.
// The proxy keeps the asset's only reference: loading another descriptor
// drops this pointer's owner token and forgets the old asset, it never
// releases it (the proxy does, when it goes).
template <class A, int N> class AssetPointer {
public:
    AssetPointer() = default;
    virtual ~AssetPointer() {}

    A* LoadAsset(const Halvex::Utils::String& name, Halvex::Utils::Assets::Proxy* assets)
    {
        descriptor = name;
        if (asset) {
            assets->Release(asset, this);
            asset = nullptr;
        }
        asset = static_cast<A*>(assets->Load(N, name, this));
        assets->ReleaseOwner(this);
        if (Services::Current()) {
            StepLoader();
        }
        return asset;
    }

    // Through the application's proxy.
    A* LoadAsset(const Halvex::Utils::String& name) { return LoadAsset(name, Services::Current()->GetProxy()); }

    A* GetAsset() const { return asset; }
    const Halvex::Utils::String& GetDescriptor() const { return descriptor; }

protected:
    Halvex::Utils::String descriptor;
    A* asset = nullptr;
};

// An asset pointer to the object a WrapperAsset<T*, N> holds.
template <class T, class A, int N> class WrapperAssetPointer : public AssetPointer<A, N> {
public:
    T* Load(const Halvex::Utils::String& name, Halvex::Utils::Assets::Proxy* assets)
    {
        return this->LoadAsset(name, assets)->Get();
    }
    T* Load(const Halvex::Utils::String& name) { return this->LoadAsset(name)->Get(); }
    T* Get() const { return this->asset ? this->asset->Get() : nullptr; }
};

// An asset pointer to an asset that is itself the object (scenes, meshes, fonts).
template <class A, int N> class DirectAssetPointer : public AssetPointer<A, N> {
public:
    A* Load(const Halvex::Utils::String& name, Halvex::Utils::Assets::Proxy* assets)
    {
        return this->LoadAsset(name, assets);
    }
    A* Load(const Halvex::Utils::String& name) { return this->LoadAsset(name); }
    A* Get() const { return this->asset; }
};

// The asset types by their numbers in the proxy's enumeration.
namespace AssetTypes = Halvex::Utils::Assets;
using XmlPointer = WrapperAssetPointer<Halvex::Utils::Xml::Element,
                                       AssetTypes::WrapperAsset<Halvex::Utils::Xml::Element*, AssetTypes::AssetXml>,
                                       AssetTypes::AssetXml>;
using TexturePointer =
    WrapperAssetPointer<Halvex::Graphics::Texture,
                        AssetTypes::WrapperAsset<Halvex::Graphics::Texture*, AssetTypes::AssetTexture>,
                        AssetTypes::AssetTexture>;
using ProgramPointer =
    WrapperAssetPointer<Halvex::Graphics::Program,
                        AssetTypes::WrapperAsset<Halvex::Graphics::Program*, AssetTypes::AssetProgram>,
                        AssetTypes::AssetProgram>;
using ScenePointer = DirectAssetPointer<AssetTypes::Scene, AssetTypes::AssetScene>;
using GeometryPointer = DirectAssetPointer<AssetTypes::Geometry, AssetTypes::AssetGeometry>;
using FontPointer = DirectAssetPointer<AssetTypes::Font, AssetTypes::AssetFont>;

} // namespace Torvu
