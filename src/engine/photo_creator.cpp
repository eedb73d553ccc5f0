#include "engine/photo_creator.h"

namespace tarsel {

PhotoCreator::PhotoCreator(bool standaloneEngine) {
  modelNodeNames = {"input", "AddRGB/add", "", ""};
  // Index 0 is the retouching network, index 1 the portrait-scale regression;
  // they pair by index with the model resources and the library instances.
  modelNames = {"Tarsel", "regression_facesize"};
  standalone = standaloneEngine;
  stepNames = {"Make Mask", "Blend", "", ""};

  effectStrengthMaximum = 100.0f;
  defaultEffectStrength = 0.5f;
  effectStrength = 0.5f;

  productDescriptor.displayName = L"Lumevo Tarsel";
  productDescriptor.name = "Lumevo Tarsel";
  productDescriptor.productId = "lumevotarsel";
  productDescriptor.installationIdPrefix = "PKVX-";
  productDescriptor.registryFolder = L"Lumevo Tarsel";

  tileBase = 60;

  productDescriptor.parameters.push_back({"Alpha1", 0x53656E46, kLayerFloat, &effectStrength, 100.0f});
  productDescriptor.parameters.push_back({"Layer", 0x49734D42, kLayerBool, &layerMaskEnabled, 1.0f});
  productDescriptor.parameters.push_back({"Scale", 0x49734842, kLayerInt, &portraitScaleOverride, 1.0f});
}

PhotoCreator::~PhotoCreator() { StopProcessingThread(false); }

}  // namespace tarsel
